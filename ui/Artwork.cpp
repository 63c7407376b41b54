#include "ui/Artwork.h"

#include <QPainter>
#include <QPainterPath>

namespace tarvelo::ui {
namespace {

const QColor kBlue(30, 90, 200);
const QColor kDarkBlue(15, 50, 130);
const QColor kGreen(40, 160, 60);
const QColor kDarkGreen(20, 100, 35);

QImage Blank(int size) {
  QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  return img;
}

void DrawSilentNote(QPainter& p) {
  // the note, its folded corner, a few lines and the pin
  QPolygonF note({{2, 3}, {13, 3}, {13, 12}, {10, 15}, {2, 15}});
  p.setPen(QPen(QColor(150, 120, 0), 1));
  p.setBrush(QColor(255, 225, 60));
  p.drawPolygon(note);
  p.setBrush(QColor(230, 190, 40));
  p.drawPolygon(QPolygonF({{13, 12}, {10, 12}, {10, 15}}));
  p.setPen(QPen(QColor(170, 140, 30), 1));
  p.drawLine(QPointF(4, 8), QPointF(11, 8));
  p.drawLine(QPointF(4, 10.5), QPointF(10, 10.5));
  p.setPen(QPen(kDarkBlue, 1));
  p.setBrush(kBlue);
  p.drawEllipse(QPointF(7.5, 3.5), 2.5, 2.5);
}

void DrawInfo(QPainter& p) {
  QPainterPath bubble;
  bubble.addRoundedRect(QRectF(1.5, 1.5, 13, 10), 3, 3);
  QPainterPath tail;
  tail.moveTo(4, 11);
  tail.lineTo(3, 15);
  tail.lineTo(8, 11);
  tail.closeSubpath();
  p.setPen(QPen(QColor(90, 110, 150), 1));
  p.setBrush(Qt::white);
  p.drawPath(bubble.united(tail));
  p.setPen(Qt::NoPen);
  p.setBrush(kBlue);
  p.drawEllipse(QPointF(8, 4), 1.3, 1.3);
  p.drawRect(QRectF(7, 6, 2, 4.5));
}

void DrawArrowRight(QPainter& p) {
  QPolygonF arrow({{1.5, 6}, {8, 6}, {8, 2.5}, {14.5, 8}, {8, 13.5}, {8, 10}, {1.5, 10}});
  p.setPen(QPen(kDarkBlue, 1));
  p.setBrush(kBlue);
  p.drawPolygon(arrow);
}

void DrawPlay(QPainter& p) {
  p.setPen(QPen(kDarkBlue, 1));
  p.setBrush(kBlue);
  p.drawPolygon(QPolygonF({{4, 2}, {13.5, 8}, {4, 14}}));
}

void DrawExitDoor(QPainter& p) {
  // frame, the opened door leaf, and an arrow going in
  p.setPen(QPen(QColor(90, 60, 30), 1));
  p.setBrush(QColor(60, 40, 20));
  p.drawRect(QRectF(8.5, 1.5, 6, 13));
  p.setBrush(QColor(180, 120, 60));
  p.drawPolygon(QPolygonF({{8.5, 1.5}, {12.5, 3}, {12.5, 15.5}, {8.5, 14.5}}));
  p.setPen(QPen(kDarkBlue, 1));
  p.setBrush(kBlue);
  p.drawPolygon(QPolygonF({{0.5, 6.5}, {4, 6.5}, {4, 4}, {8, 8}, {4, 12}, {4, 9.5}, {0.5, 9.5}}));
}

void DrawCheckMark(QPainter& p) {
  QPen pen(kGreen, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  QPainterPath mark;
  mark.moveTo(2.5, 8.5);
  mark.lineTo(6.5, 12.5);
  mark.lineTo(13.5, 3.5);
  p.drawPath(mark);
}

QImage Grey(const QImage& src) {
  QImage g = src.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < g.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(g.scanLine(y));
    for (int x = 0; x < g.width(); ++x) {
      QRgb c = line[x];
      int v = 128 + qGray(c) / 2;  // light grey, as a disabled glyph
      line[x] = qRgba(v, v, v, qAlpha(c));
    }
  }
  return g;
}

}  // namespace

QImage GlyphImage(Glyph g) {
  QImage img = Blank(16);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  switch (g) {
    case Glyph::SilentNote: DrawSilentNote(p); break;
    case Glyph::Info: DrawInfo(p); break;
    case Glyph::ArrowRight: DrawArrowRight(p); break;
    case Glyph::Play: DrawPlay(p); break;
    case Glyph::ExitDoor: DrawExitDoor(p); break;
    case Glyph::CheckMark: DrawCheckMark(p); break;
  }
  return img;
}

QPixmap GlyphStrip(Glyph g) {
  QImage normal = GlyphImage(g);
  QImage strip(32, 16, QImage::Format_ARGB32_Premultiplied);
  strip.fill(Qt::transparent);
  QPainter p(&strip);
  p.drawImage(0, 0, normal);
  p.drawImage(16, 0, Grey(normal));
  p.end();
  return QPixmap::fromImage(strip);
}

QImage AppIconImage(int size) {
  QImage img = Blank(size);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 48.0, size / 48.0);
  const QColor card(196, 148, 88), cardDark(150, 105, 55), cardLight(222, 180, 120), inside(95, 62, 30);
  const QPen edge(QColor(100, 65, 30), 1.2);
  p.setPen(edge);
  // the inside seen through the open top, and the flaps behind it
  p.setBrush(inside);
  p.drawPolygon(QPolygonF({{10, 22}, {18, 17}, {40, 17}, {32, 22}}));
  p.setBrush(cardLight);
  p.drawPolygon(QPolygonF({{18, 17}, {40, 17}, {43, 9}, {22, 9}}));
  p.drawPolygon(QPolygonF({{10, 22}, {18, 17}, {10, 11}, {2, 16}}));
  // the green arrow coming up out of the box
  p.setPen(QPen(kDarkGreen, 1.4));
  p.setBrush(kGreen);
  p.drawPolygon(QPolygonF({{17.5, 30}, {17.5, 15}, {11, 15}, {23, 1.5}, {35, 15}, {28.5, 15}, {28.5, 30}}));
  p.setPen(QPen(QColor(150, 225, 150), 1.2));
  p.drawLine(QPointF(23, 4.5), QPointF(14.5, 14));
  // front and side of the box, the right flap open towards the viewer
  p.setPen(edge);
  p.setBrush(card);
  p.drawPolygon(QPolygonF({{10, 22}, {32, 22}, {32, 44}, {10, 44}}));
  p.setBrush(cardDark);
  p.drawPolygon(QPolygonF({{32, 22}, {40, 17}, {40, 39}, {32, 44}}));
  p.setBrush(cardLight);
  p.drawPolygon(QPolygonF({{32, 22}, {40, 17}, {47, 22}, {39, 28}}));
  // a green ribbon round the front, trailing out to the lower left
  QPainterPath ribbon;
  ribbon.moveTo(32, 30);
  ribbon.lineTo(10, 30);
  ribbon.cubicTo(5, 31, 8, 38, 1.5, 44);
  ribbon.lineTo(4.5, 46.5);
  ribbon.cubicTo(12, 40, 9, 35, 12, 34);
  ribbon.lineTo(32, 34);
  ribbon.closeSubpath();
  p.setPen(QPen(kDarkGreen, 1));
  p.setBrush(kGreen);
  p.drawPath(ribbon);
  return img;
}

QIcon AppIcon() {
  QIcon icon;
  for (int s : {16, 32, 48}) icon.addPixmap(QPixmap::fromImage(AppIconImage(s)));
  return icon;
}

}  // namespace tarvelo::ui
