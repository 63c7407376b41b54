// Window details checked against the widget tree: group-box captions in the
// frame's top edge, drop-downs wide enough for their items, the tab chain
// across pages, and Enter on a focused button.
#include <QComboBox>
#include <QImage>
#include <QTabBar>
#include <QTabWidget>

#include "UiTestSupport.h"
#include "ui/Widgets.h"

using tarvelo::ui::DropDownList;
using tarvelo::ui::GroupBox;

namespace {

TEST_F(WindowTest, GroupBoxCaptionSitsInTheTopEdgeOfItsFrame) {
  FrmFinish->LblSfxFileName->setText(QStringLiteral("/tmp/setup.exe"));
  const QGroupBox* boxes[] = {FrmMain->RzGroupBox1, FrmMain->RzGroupBox2, FrmMain->RzGroupBox3, FrmFinish->RzGroupBox1};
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
  for (const auto& page : FrmMain->Shortcut) {
    auto* list = qobject_cast<DropDownList*>(page.CbxDestDirTYpe);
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

TEST_F(WindowTest, TabChainFollowsTheTablesOnEveryPage) {
  FrmMain->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(FrmMain));
  // the window opens with the focus in the archive field
  EXPECT_EQ(StopName(QApplication::focusWidget()), QStringLiteral("Edt7zfilename"));

  const QStringList head = {"Edt7zfilename", "EdtSfxFile", "RzPageControl1"};
  const QStringList tail = {"BtnCreate", "BtnAbout", "BtnSetSilenceInst", "Edt7zfilename"};
  const QStringList pages[] = {
      {"MemoRunProgram", "EdtExtractDir", "CbxDisplay", "CbxSelfDelete", "CbxGuiFlag_1", "CbxGuiFlag_2", "CbxGuiFlag_4",
       "CbxGuiFlag_8", "CbxGuiFlag_16", "CbxGuiFlag_32", "CbxGuiFlag_128", "SEdtExtractDlgWidth", "SEdtPathDlgWidth"},
      {"EdtTitle", "EdtBeginPrompt", "EdtExtractPathText", "EdtExtractPathTitle", "EdtExtractTitle",
       "EdtExtractDialogText", "EdtExtractDialogCancelText", "EdtCancelPrompt", "EdtErrorTitle", "EdtFinishMessage",
       "EdtHelpMessage"},
      {"EdtIconFileName", "EdtResHackerExeFile", "tabsheet9", "CbxDestDirTYpe1", "CbxDestDirIsAllUser1",
       "CombxSrcFile1", "EdtCmdLine1", "EdtDestSubDir1", "EdtDesc1", "EdtName1", "EdtWorkDir1"},
  };
  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    FrmMain->RzPageControl1->setCurrentIndex(p);
    FrmMain->Edt7zfilename->setFocus(Qt::TabFocusReason);
    const QStringList want = head + pages[p] + tail;
    QStringList seen = {StopName(QApplication::focusWidget())};
    for (int i = 1; i < want.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      seen << StopName(QApplication::focusWidget());
    }
    EXPECT_EQ(seen, want);
  }
  // the page control's tabs take the focus on its tab bar
  FrmMain->RzPageControl1->setCurrentIndex(0);
  FrmMain->EdtSfxFile->setFocus(Qt::TabFocusReason);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), FrmMain->RzPageControl1->tabBar());
}

TEST_F(WindowTest, EnterOnAFocusedButtonPressesIt) {
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    SCOPED_TRACE(key);
    FrmMain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FrmMain));
    FrmMain->CbxDisplay->setChecked(true);
    FrmMain->CbxGuiFlag_128->setChecked(true);
    FrmMain->BtnSetSilenceInst->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), FrmMain->BtnSetSilenceInst);
    QTest::keyClick(FrmMain->BtnSetSilenceInst, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    EXPECT_FALSE(FrmMain->CbxDisplay->isChecked());
    EXPECT_FALSE(FrmMain->CbxGuiFlag_128->isChecked());

    // in a dialog too: Enter on the About button opens the box, Enter on its
    // focused OK closes it
    bool opened = false;
    ModalDriver about([&](QWidget* w) {
      opened = w == AboutBox;
      QWidget* focused = AboutBox->focusWidget();
      EXPECT_EQ(focused, AboutBox->RzBitBtn1);
      if (focused) QTest::keyClick(focused, key);
      if (AboutBox->isVisible()) AboutBox->reject();
    });
    FrmMain->BtnAbout->setFocus();
    QTest::keyClick(FrmMain->BtnAbout, key);
    EXPECT_TRUE(opened);
    EXPECT_EQ(AboutBox->result(), 1) << "OK was not pressed";
  }
  // no button became the default one
  for (auto* b : {FrmMain->BtnCreate, FrmMain->BtnAbout, FrmMain->BtnSetSilenceInst}) EXPECT_FALSE(b->isDefault());
}

}  // namespace
