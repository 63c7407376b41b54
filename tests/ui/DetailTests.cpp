// Window details checked against the widget tree: group-box captions in the
// frame's top edge, drop-downs wide enough for their items, the tab chain
// across pages, and Enter on a focused button.
#include <QComboBox>
#include <QImage>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>

#include "UiTestSupport.h"
#include "ui/Widgets.h"

using tarvelo::ui::DropDownList;
using tarvelo::ui::GroupBox;

namespace {

TEST_F(WindowTest, GroupBoxCaptionSitsInTheTopEdgeOfItsFrame) {
  Finish()->SetSfxFileName(QStringLiteral("/tmp/setup.exe"));
  const QGroupBox* boxes[] = {Main()->filesGroup, Main()->interfaceGroup, Main()->iconGroup, Finish()->installerGroup};
  for (const QGroupBox* b : boxes) {
    SCOPED_TRACE(b->title().toStdString());
    auto* box = qobject_cast<const GroupBox*>(b);
    ASSERT_NE(box, nullptr);
    const QRect frame = box->frameRect(), caption = box->captionRect();
    EXPECT_EQ(frame.bottomRight(), box->rect().bottomRight());
    // the caption straddles the frame's top line, inside the left and right edges
    EXPECT_LE(caption.top(), frame.top());
    EXPECT_GE(caption.bottom(), frame.top());
    EXPECT_GT(caption.left(), frame.left());
    EXPECT_LT(caption.right(), frame.right());
    EXPECT_GE(QFontMetrics(box->font()).horizontalAdvance(box->title()), caption.width() - 4);
    // the frame's top line runs above every control in the box, and the caption covers none
    for (const QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      EXPECT_LT(frame.top(), child->geometry().top()) << child->objectName().toStdString();
      EXPECT_FALSE(caption.intersects(child->geometry())) << child->objectName().toStdString();
    }
    // as painted: the line is there either side of the caption, broken under it
    QImage img(box->size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    const_cast<GroupBox*>(box)->render(&img, {}, {}, QWidget::RenderFlags());
    const QRgb line = box->palette().color(QPalette::Dark).rgb();
    auto lineShare = [&](int from, int to) {
      int hits = 0;
      for (int x = from; x <= to; ++x) hits += img.pixel(x, frame.top()) == line;
      return double(hits) / (to - from + 1);
    };
    EXPECT_EQ(lineShare(1, caption.left() - 1), 1.0);
    EXPECT_EQ(lineShare(caption.right() + 1, frame.right() - 2), 1.0);
    EXPECT_LT(lineShare(caption.left(), caption.right()), 0.2);
    EXPECT_NE(img.pixel(caption.left() - 1, frame.top() + 3), line) << "the frame runs inside the caption's rows";
  }
}

TEST_F(WindowTest, ShortcutPlaceDropDownsShowTheirLongestItemsWhole) {
  for (const auto& page : Main()->shortcuts) {
    auto* list = qobject_cast<DropDownList*>(page.folder);
    ASSERT_NE(list, nullptr);
    SCOPED_TRACE(list->objectName().toStdString());
    EXPECT_EQ(list->size(), QSize(93, 20));
    const QRect text = list->textRect(), arrow = list->arrowRect();
    EXPECT_TRUE(list->rect().contains(text));
    EXPECT_TRUE(list->rect().contains(arrow));
    EXPECT_FALSE(text.intersects(arrow));
    EXPECT_GE(arrow.width(), 5);
    const QFontMetrics fm(list->font());
    EXPECT_GE(text.height(), fm.height() - 2);
    for (int i = 0; i < list->count(); ++i)
      EXPECT_LE(fm.horizontalAdvance(list->itemText(i)), text.width()) << list->itemText(i).toStdString();
  }
}

// The control a focus stop belongs to: the page control for its tab bar,
// the combo box for its inner edit.
QString StopName(QWidget* w) {
  while (w && (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))) w = w->parentWidget();
  return w ? w->objectName() : QStringLiteral("(none)");
}

// Where a focus stop is on the screen: a page control's tab bar by its
// current tab, which is where the eye is.
QRect ScreenRect(QWidget* w) {
  QRect r = w->rect();
  if (auto* bar = qobject_cast<QTabBar*>(w)) r = bar->tabRect(bar->currentIndex());
  return QRect(w->mapToGlobal(r.topLeft()), r.size());
}

// Reading order between two stops in turn: the next one further right in the
// same row (their vertical middles within each other's extent), or in a
// lower row.
bool ReadsBefore(const QRect& a, const QRect& b) {
  const bool sameRow = (a.top() <= b.center().y() && b.center().y() <= a.bottom()) ||
                       (b.top() <= a.center().y() && a.center().y() <= b.bottom());
  return sameRow ? b.left() > a.left() : b.center().y() > a.center().y();
}

// Every control of the window that Tab may reach as the window stands.
QSet<QString> Reachable() {
  QSet<QString> all;
  for (QWidget* w : Main()->findChildren<QWidget*>())
    if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() &&
        !qobject_cast<QDialog*>(w->window()) && w->window() == Main())
      all << StopName(w);
  return all;
}

TEST_F(WindowTest, TabWalksEveryPageInReadingOrderThenTheButtonsLeftToRight) {
  Main()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Main()));
  // the window opens with the focus in the archive field
  EXPECT_EQ(StopName(QApplication::focusWidget()), QStringLiteral("archiveEdit"));
  struct View {
    int page;
    int shortcut;  // the shortcut page shown on 其它设置
  };
  QList<View> views = {{0, 0}, {1, 0}};
  for (int k = 0; k < 5; ++k) views << View{2, k};
  for (const View& v : views) {
    SCOPED_TRACE(testing::Message() << "page " << v.page << " shortcut " << v.shortcut);
    Main()->pages->setCurrentIndex(v.page);
    Main()->shortcutPages->setCurrentIndex(v.shortcut);
    Main()->archiveEdit->setFocus(Qt::TabFocusReason);
    QList<QWidget*> stops = {QApplication::focusWidget()};
    for (int guard = 0; guard < 100; ++guard) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      if (StopName(QApplication::focusWidget()) == QStringLiteral("archiveEdit")) break;
      stops << QApplication::focusWidget();
    }
    QStringList names;
    for (QWidget* w : stops) names << StopName(w);
    const std::string walked = names.join(QLatin1Char(' ')).toStdString();
    // every stop once, and every control that takes Tab among them
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size()) << walked;
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()), Reachable()) << walked;
    // the buttons last, left to right
    ASSERT_GE(names.size(), 3);
    EXPECT_EQ(names.mid(names.size() - 3),
              QStringList({QStringLiteral("silentButton"), QStringLiteral("aboutButton"), QStringLiteral("createButton")}));
    for (int i = 1; i < stops.size(); ++i)
      EXPECT_TRUE(ReadsBefore(ScreenRect(stops[i - 1]), ScreenRect(stops[i])))
          << names[i - 1].toStdString() << " then " << names[i].toStdString() << " in " << walked;
    // Shift+Tab walks the same stops backwards
    QStringList back;
    for (int i = 0; i < stops.size() - 1; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
      back.prepend(StopName(QApplication::focusWidget()));
    }
    EXPECT_EQ(back, names.mid(1)) << walked;
  }
}

TEST_F(WindowTest, EnterOnAFocusedButtonPressesIt) {
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    SCOPED_TRACE(key);
    Main()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main()));
    Main()->showDetailsCheck->setChecked(true);
    Main()->pathDialogCheck->setChecked(true);
    Main()->silentButton->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), Main()->silentButton);
    QTest::keyClick(Main()->silentButton, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    EXPECT_FALSE(Main()->showDetailsCheck->isChecked());
    EXPECT_FALSE(Main()->pathDialogCheck->isChecked());

    // in a dialog too: Enter on the About button opens the box, Enter on its
    // focused OK closes it
    bool opened = false;
    ModalDriver about([&](QWidget* w) {
      opened = w == About();
      QWidget* focused = About()->focusWidget();
      EXPECT_EQ(focused, About()->okButton);
      if (focused) QTest::keyClick(focused, key);
      if (About()->isVisible()) About()->reject();
    });
    Main()->aboutButton->setFocus();
    QTest::keyClick(Main()->aboutButton, key);
    EXPECT_TRUE(opened);
    EXPECT_EQ(About()->result(), 1) << "OK was not pressed";
  }
  // no button became the default one
  for (auto* b : {Main()->createButton, Main()->aboutButton, Main()->silentButton}) EXPECT_FALSE(b->isDefault());
}

}  // namespace
