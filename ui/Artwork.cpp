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
  const QColor card(196, 148, 88), cardDark(150, 105, 55), cardLight(222, 180, 120);
  QPen edge(QColor(100, 65, 30), 1.2);
  // ribbon trailing from the box to the lower left
  QPainterPath ribbon;
  ribbon.moveTo(14, 30);
  ribbon.cubicTo(6, 33, 10, 40, 3, 44);
  ribbon.lineTo(6, 46);
  ribbon.cubicTo(14, 42, 11, 36, 17, 33);
  ribbon.closeSubpath();
  p.setPen(QPen(kDarkGreen, 1));
  p.setBrush(kGreen);
  p.drawPath(ribbon);
  // box body (front and side) and the inside seen through the open top
  p.setPen(edge);
  p.setBrush(cardDark);
  p.drawPolygon(QPolygonF({{10, 20}, {38, 20}, {38, 23}, {10, 23}}));
  p.setBrush(card);
  p.drawPolygon(QPolygonF({{10, 22}, {32, 22}, {32, 44}, {10, 44}}));
  p.setBrush(cardDark);
  p.drawPolygon(QPolygonF({{32, 22}, {40, 18}, {40, 39}, {32, 44}}));
  // open flaps
  p.setBrush(cardLight);
  p.drawPolygon(QPolygonF({{10, 22}, {3, 15}, {24, 15}, {32, 22}}));
  p.drawPolygon(QPolygonF({{32, 22}, {40, 18}, {46, 24}, {37, 29}}));
  // tape line on the front
  p.setPen(QPen(cardDark, 1));
  p.drawLine(QPointF(21, 24), QPointF(21, 43));
  // the green arrow coming up out of the box
  QPolygonF arrow({{19, 30}, {19, 14}, {13, 14}, {24, 1.5}, {35, 14}, {29, 14}, {29, 30}});
  p.setPen(QPen(kDarkGreen, 1.4));
  p.setBrush(kGreen);
  p.drawPolygon(arrow);
  p.setPen(QPen(QColor(140, 220, 140), 1.2));
  p.drawLine(QPointF(24, 4.5), QPointF(16, 13));
  return img;
}

QIcon AppIcon() {
  QIcon icon;
  for (int s : {16, 32, 48}) icon.addPixmap(QPixmap::fromImage(AppIconImage(s)));
  return icon;
}

}  // namespace tarvelo::ui
