// The main window as it opens, and how its controls are read into the record.
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRawFont>
#include <QMessageBox>
#include <QTabWidget>

#include "UiTestSupport.h"
#include "config/CodePage.h"
#include "config/Defaults.h"
#include "platform/Platform.h"

using tarvelo::AnsiCodePage;

namespace {

template <class T = QWidget>
T* Find(const char* name) {
  T* w = Main()->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

std::string Ansi(const char* utf8) { return AnsiCodePage().FromUtf8(utf8); }

TEST_F(WindowTest, OpensOnFirstPagesWithFixedClientArea) {
  EXPECT_EQ(Main()->windowTitle(), QStringLiteral("Tarvelo"));
  EXPECT_EQ(Main()->size(), QSize(483, 464));
  EXPECT_EQ(Main()->minimumSize(), Main()->maximumSize());
  EXPECT_FALSE(Main()->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(Main()->windowFlags() & Qt::WindowMinimizeButtonHint);
  auto* pages = Find<QTabWidget>("pages");
  EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("basicPage"));
  EXPECT_EQ(pages->tabText(0), QStringLiteral("基本设置"));
  EXPECT_EQ(pages->tabText(1), QStringLiteral("文本显示设置"));
  EXPECT_EQ(pages->tabText(2), QStringLiteral("其它设置"));
  auto* shortcuts = Find<QTabWidget>("shortcutPages");
  EXPECT_EQ(shortcuts->currentWidget()->objectName(), QStringLiteral("shortcutPage1"));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(shortcuts->tabText(i), QStringLiteral("快捷方式%1").arg(i + 1));
  EXPECT_EQ(Main()->statusLine->text(), QString());
}

TEST_F(WindowTest, ChineseTextHasAFontThatHoldsIt) {
  QRawFont raw = QRawFont::fromFont(Main()->createButton->font());
  for (char32_t c : {U'开', U'始', U'创', U'建', U'\u3000', U'\uFF0C'}) EXPECT_TRUE(raw.supportsCharacter(c)) << static_cast<unsigned>(c);
  EXPECT_EQ(QFontInfo(Main()->font()).pixelSize(), 12);
}

struct Placed {
  const char* name;
  QRect rect;
};

TEST_F(WindowTest, ControlsStandWhereTheFormPutsThem) {
  const Placed table[] = {
      {"filesGroup", {10, 8, 463, 73}},            {"pages", {10, 86, 464, 322}},
      {"silentButton", {152, 414, 127, 25}},       {"aboutButton", {290, 414, 75, 25}},
      {"createButton", {369, 414, 96, 25}},        {"feedbackLink", {10, 420, 126, 24}},
      {"statusLine", {0, 445, 483, 19}},           {"archiveEdit", {82, 15, 367, 20}},
      {"installerEdit", {82, 40, 367, 20}},        {"extractDirEdit", {68, 8, 380, 20}},
      {"showDetailsCheck", {9, 34, 115, 17}},      {"runProgramsMemo", {10, 75, 438, 70}},
      {"pathDialogWidthEdit", {328, 16, 65, 20}},  {"percentRightCheck", {12, 115, 247, 17}},
      {"helpMessageEdit", {108, 273, 336, 20}},    {"iconEdit", {130, 13, 295, 20}},
      {"shortcutPages", {10, 71, 440, 222}},       {"shortcutTarget3", {80, 50, 313, 20}},
      {"shortcutSubfolder5", {297, 24, 96, 20}},   {"shortcutGroup5", {14, 5, 407, 192}},
  };
  for (const Placed& p : table) {
    QWidget* w = Find(p.name);
    if (w) EXPECT_EQ(w->geometry(), p.rect) << p.name;
  }
  EXPECT_EQ(Find("helpMessageLabel")->pos(), QPoint(15, 277));
  EXPECT_EQ(Find("shortcutWorkingDirLabel5")->pos(), QPoint(11, 164));
}

TEST_F(WindowTest, DefaultsMatchTheDefaultRecord) {
  EXPECT_EQ(Main()->ReadSettings(), tarvelo::DefaultInstallerSettings());
  // and what the record cannot show
  EXPECT_EQ(Main()->extractDialogWidthEdit->text(), QStringLiteral("0"));
  EXPECT_EQ(Main()->pathDialogWidthEdit->text(), QStringLiteral("0"));
  EXPECT_EQ(Main()->extractDirEdit->currentText(), QString());
  EXPECT_EQ(Main()->extractDirEdit->count(), 2);
  EXPECT_EQ(Main()->extractDirEdit->itemText(0), QStringLiteral("%SYSTEMDRIVE%\\"));
  EXPECT_EQ(Main()->extractDirEdit->itemText(1), QStringLiteral("%PROGRAMFILES%\\"));
  EXPECT_EQ(Main()->beginPromptEdit->text(),
            QStringLiteral("即将执行 7-Zip 自解压文件\uFF0C\r\n\r\n希望继续吗\uFF1F(留空则无提示)"));
  for (int n = 1; n <= 5; ++n) {
    auto* type = Main()->findChild<QComboBox*>(QStringLiteral("shortcutFolder%1").arg(n));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->currentText(), QStringLiteral("桌面"));
    EXPECT_FALSE(type->isEditable());
    auto* src = Main()->findChild<QComboBox*>(QStringLiteral("shortcutTarget%1").arg(n));
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(src->currentText(), QString());
    EXPECT_EQ(src->itemText(0), QStringLiteral("%T\\"));
    EXPECT_EQ(src->toolTip(), QStringLiteral("%T代表安装目录"));
    EXPECT_FALSE(Main()->findChild<QCheckBox*>(QStringLiteral("shortcutAllUsers%1").arg(n))->isChecked());
  }
  EXPECT_EQ(Main()->silentButton->text(), QStringLiteral("设定静默安装\u3000"));
}

TEST_F(WindowTest, SilentInstallationHintShowsOnTwoLines) {
  const QString hint = Main()->showDetailsCheck->toolTip();
  EXPECT_EQ(hint, Main()->pathDialogCheck->toolTip());
  const QStringList lines = hint.split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], QStringLiteral("把\u201C显示详细解压过程\u201D和\u201C显示路径选择对话框\u201D都去掉勾选\uFF0C"));
  EXPECT_EQ(lines[1], QStringLiteral("然后清空\u201C开始提示信息\u201D中的内容\uFF0C方可实现完全静默安装\u3002"));
}

struct MemoCase {
  const char* text;
  std::vector<std::string> lines;
};

TEST_F(WindowTest, MemoLinesFollowTheReadingRule) {
  const MemoCase cases[] = {
      {"a.exe\nb.exe", {"a.exe", "b.exe"}},
      {"a.exe\nb.exe\n", {"a.exe", "b.exe"}},
      {"a.exe\nb.exe\n\n", {"a.exe", "b.exe", ""}},
      {"a.exe\n\nb.exe", {"a.exe", "", "b.exe"}},
      {"", {}},
      {"\n", {""}},
      {"  setup.exe /s  ", {"  setup.exe /s  "}},
  };
  for (const MemoCase& c : cases) {
    Main()->runProgramsMemo->setPlainText(QString::fromUtf8(c.text));
    EXPECT_EQ(Main()->ReadSettings().RunPrograms, c.lines) << c.text;
  }
}

struct NumberCase {
  const char* text;
  std::int32_t value;
};

TEST_F(WindowTest, NumericEditsReadWholeNumbers) {
  const NumberCase cases[] = {
      {"", 0},         {"   ", 0},          {"abc", 0},        {"0", 0},       {"-5", -5},
      {"(5)", -5},     {"1,234", 1234},     {"(1,234)", -1234}, {"12.9", 12},  {"-12.9", -12},
      {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1},
  };
  for (const NumberCase& c : cases) {
    Main()->extractDialogWidthEdit->setText(QString::fromLatin1(c.text));
    Main()->pathDialogWidthEdit->setText(QString::fromLatin1(c.text));
    auto s = Main()->ReadSettings();
    EXPECT_EQ(s.ExtractDlgWidth, c.value) << c.text;
    EXPECT_EQ(s.PathDlgWidth, c.value) << c.text;
  }
}

TEST_F(WindowTest, NumericEditShowsItsFormatAndTakesOnlyNumbers) {
  auto* e = Main()->extractDialogWidthEdit;
  EXPECT_TRUE(e->alignment() & Qt::AlignRight);
  e->setIntValue(1234);
  EXPECT_EQ(e->text(), QStringLiteral("1,234"));
  e->setIntValue(-5);
  EXPECT_EQ(e->text(), QStringLiteral("(5)"));
  e->setIntValue(1234567);
  EXPECT_EQ(e->text(), QStringLiteral("1,234,567"));
  // typed text: letters never get in; the value is shown in the format when
  // the box loses the focus
  e->setFocus();
  e->selectAll();
  QTest::keyClicks(e, QStringLiteral("-2x5000"));
  EXPECT_EQ(e->text(), QStringLiteral("-25000"));
  Main()->titleEdit->setFocus();
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(e, &out);
  EXPECT_EQ(e->text(), QStringLiteral("(25,000)"));
  EXPECT_EQ(e->intValue(), -25000);
}

TEST_F(WindowTest, TextsAreReadAsTheyStand) {
  Main()->titleEdit->setText(QStringLiteral("   "));
  Main()->helpMessageEdit->setText(QStringLiteral("say \"hi\" 100% \\ done"));
  Main()->extractDirEdit->setEditText(QStringLiteral("%PROGRAMFILES%\\app"));
  auto s = Main()->ReadSettings();
  EXPECT_EQ(s.Title, "   ");
  EXPECT_EQ(s.HelpMessage, "say \"hi\" 100% \\ done");
  EXPECT_EQ(s.ExtractDir, "%PROGRAMFILES%\\app");
  Main()->extractDirEdit->setCurrentIndex(0);
  EXPECT_EQ(Main()->ReadSettings().ExtractDir, "%SYSTEMDRIVE%\\");
}

struct FlagCase {
  std::vector<const char*> checked;
  std::int32_t flags;
};

TEST_F(WindowTest, InterfaceFlagsAreTheSumOfTheCheckedBoxes) {
  const char* all[] = {"percentRightCheck", "noCaptionPercentCheck", "percentUnderBarCheck", "visualStylesCheck",
                       "boldPercentCheck", "dialogIconCheck", "pathDialogCheck"};
  const FlagCase cases[] = {
      {{"percentRightCheck", "noCaptionPercentCheck", "percentUnderBarCheck", "visualStylesCheck", "boldPercentCheck", "dialogIconCheck",
        "pathDialogCheck"},
       191},
      {{}, 0},
      {{"pathDialogCheck"}, 128},
      {{"percentRightCheck", "dialogIconCheck"}, 33},
  };
  for (const FlagCase& c : cases) {
    for (const char* n : all) Find<QCheckBox>(n)->setChecked(false);
    for (const char* n : c.checked) Find<QCheckBox>(n)->setChecked(true);
    EXPECT_EQ(Main()->ReadSettings().GuiFlags, c.flags);
  }
}

TEST_F(WindowTest, ShortcutPagesFillTheirSlots) {
  auto& p2 = Main()->shortcuts[1];
  p2.folder->setCurrentIndex(3);
  p2.allUsers->setChecked(true);
  p2.target->setEditText(QStringLiteral("%T\\app.exe"));
  p2.arguments->setText(QStringLiteral("/x"));
  p2.subfolder->setText(QStringLiteral("应用"));
  p2.description->setText(QStringLiteral("描述"));
  p2.name->setText(QStringLiteral("名称"));
  p2.workingDir->setText(QStringLiteral("%T"));
  // a page with names but no source file is carried as it is
  Main()->shortcuts[4].name->setText(QStringLiteral("n"));
  Main()->shortcuts[4].description->setText(QStringLiteral("d"));
  // no selected entry reads as -1
  Main()->shortcuts[2].folder->setCurrentIndex(-1);

  auto s = Main()->ReadSettings();
  const tarvelo::ShortcutSlot expected2{3, true, "%T\\app.exe", "/x", Ansi("应用"), Ansi("描述"), Ansi("名称"), "%T"};
  EXPECT_EQ(s.Shortcuts[1], expected2);
  EXPECT_EQ(s.Shortcuts[4].SrcFile, "");
  EXPECT_EQ(s.Shortcuts[4].Name, "n");
  EXPECT_EQ(s.Shortcuts[4].Desc, "d");
  EXPECT_EQ(s.Shortcuts[2].DestDirType, -1);
  EXPECT_EQ(s.Shortcuts[0], tarvelo::ShortcutSlot{});
}

TEST_F(WindowTest, SilentInstallationOnlyUnchecksTwoBoxes) {
  const QString prompt = Main()->beginPromptEdit->text();
  Main()->selfDeleteCheck->setChecked(true);
  for (int round = 0; round < 2; ++round) {  // the second press finds both unchecked
    QTest::mouseClick(Main()->silentButton, Qt::LeftButton);
    EXPECT_FALSE(Main()->showDetailsCheck->isChecked());
    EXPECT_FALSE(Main()->pathDialogCheck->isChecked());
    EXPECT_TRUE(Main()->selfDeleteCheck->isChecked());
    EXPECT_EQ(Main()->ReadSettings().GuiFlags, 191 - 128);
    EXPECT_EQ(Main()->beginPromptEdit->text(), prompt);
  }
}

}  // namespace

namespace {

// The texts in a code page that lacks some characters (GBK has no emoji).
class GbkWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    tarvelo::SetAnsiCodePage(tarvelo::CodePage("GBK"));
  }
  void TearDown() override {
    tarvelo::SetAnsiCodePage(tarvelo::CodePage(tarvelo::NormalizeCodePageName(tarvelo::platform::LocaleCodeSet())));
    WindowTest::TearDown();
  }
};

TEST_F(GbkWindowTest, TextsBecomeAnsiAndAPathTheCodePageCannotHoldWritesNothing) {
  Main()->titleEdit->setText(QStringLiteral("安装 \U0001F4E6"));
  EXPECT_EQ(Main()->ReadSettings().Title, tarvelo::CodePage("GBK").FromUtf8("安装 ") + "?");
  // the installer path must be exact: a request for it fails before any file is made
  const QString archive = MakeArchive(dir_.path(), QStringLiteral("g.7z"), 1024);
  const QString installer = TempPath(QStringLiteral("setup-\U0001F4E6.exe"));
  Main()->archiveEdit->setText(archive);
  Main()->installerEdit->setText(installer);
  EXPECT_THROW(Main()->ReadSettings(), tarvelo::UnrepresentableText);
  QString said;
  ModalDriver box([&](QWidget* w) {
    EXPECT_EQ(w->objectName(), QStringLiteral("ExceptionBox"));
    if (auto* b = qobject_cast<QMessageBox*>(w)) said = b->text();
    qobject_cast<QDialog*>(w)->reject();
  });
  Main()->createButton->click();
  EXPECT_TRUE(said.contains(QStringLiteral("系统代码页"))) << said.toStdString();
  EXPECT_EQ(Main()->statusLine->text(), QStringLiteral("创建失败"));
  EXPECT_TRUE(Main()->createButton->isEnabled());
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).filter(QStringLiteral("setup")).size(), 0);
}

}  // namespace
