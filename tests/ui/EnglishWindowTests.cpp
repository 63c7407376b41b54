// The window in English, started under LANGUAGE=en (which works with only
// the C locale installed): its labels read back through its widgets, no
// Chinese left in what it shows, every text fitting its place. And the
// language decision itself, natively, as a table.
#include "pipeline/Preflight.h"
// the window
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>

#include "UiTestSupport.h"
#include "config/CodePage.h"
#include "ui/WindowLanguage.h"

namespace {

using tarvelo::ui::WindowLanguage;

TEST(WindowLanguage, FirstSetVariableDecidesAndOnlyAnotherLanguageIsEnglish) {
  const auto zh = WindowLanguage::Chinese, en = WindowLanguage::English;
  struct Case {
    const char *language, *lcAll, *lcMessages, *lang;
    WindowLanguage want;
  } cases[] = {
      {nullptr, nullptr, nullptr, nullptr, zh},            // nothing asked for
      {"", "", "", "", zh},                                // set but empty is unset
      {nullptr, nullptr, nullptr, "C", zh},                // C and POSIX ask for no language
      {nullptr, "C.UTF-8", nullptr, "en_US.UTF-8", zh},    // LC_ALL before LANG
      {nullptr, nullptr, nullptr, "POSIX", zh},
      {nullptr, nullptr, nullptr, "zh_CN.UTF-8", zh},
      {nullptr, nullptr, "zh_TW", "en_US.UTF-8", zh},      // LC_MESSAGES before LANG
      {nullptr, nullptr, nullptr, "zh", zh},
      {nullptr, nullptr, nullptr, "zh@pinyin", zh},
      {nullptr, nullptr, nullptr, "en_US.UTF-8", en},
      {nullptr, nullptr, nullptr, "de_DE.UTF-8", en},      // English is the translation there is
      {nullptr, nullptr, nullptr, "zu_ZA", en},            // starts like "zh"? no: z, u
      {nullptr, nullptr, nullptr, "zhx", en},
      {nullptr, "en_GB.UTF-8", nullptr, "zh_CN.UTF-8", en},
      {"en", nullptr, nullptr, "C.UTF-8", en},             // LANGUAGE first, even over C
      {"en_GB:zh_CN", nullptr, nullptr, "zh_CN.UTF-8", en},// its first entry
      {"zh_CN:en", "en_US.UTF-8", nullptr, nullptr, zh},
      {":en", nullptr, nullptr, "zh_CN.UTF-8", zh},        // an empty first entry asks for nothing
      {"C", nullptr, nullptr, "en_US.UTF-8", zh},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tarvelo::ui::WindowLanguageFromLocale(c.language, c.lcAll, c.lcMessages, c.lang), c.want)
        << (c.language ? c.language : "-") << " " << (c.lcAll ? c.lcAll : "-") << " "
        << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
}

// Chinese characters and the full-width punctuation that goes with them.
bool HoldsChinese(const QString& s) {
  for (QChar c : s)
    if (c.unicode() >= 0x2E80) return true;
  return false;
}

// Every text a widget shows: caption, title, tooltip, tabs, fixed items.
QStringList TextsOf(QWidget* w) {
  QStringList texts{w->windowTitle(), w->toolTip()};
  if (auto* l = qobject_cast<QLabel*>(w)) texts << l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) texts << b->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) texts << g->title();
  if (auto* t = qobject_cast<QTabWidget*>(w))
    for (int i = 0; i < t->count(); ++i) texts << t->tabText(i);
  if (auto* c = qobject_cast<QComboBox*>(w); c && !c->isEditable())
    for (int i = 0; i < c->count(); ++i) texts << c->itemText(i);
  if (auto* m = qobject_cast<QPlainTextEdit*>(w); m && m->isReadOnly()) texts << m->toPlainText();
  return texts;
}

// The window, its dialogs and all their controls.
QList<QWidget*> Everything() {
  QList<QWidget*> all;
  for (QWidget* top : {static_cast<QWidget*>(Main()), static_cast<QWidget*>(Finish()), static_cast<QWidget*>(About())}) {
    all << top;
    // Qt's file dialogs lay themselves out (and speak the locale's language)
    for (QWidget* w : top->findChildren<QWidget*>()) {
      QWidget* up = w;
      while (up && !qobject_cast<QFileDialog*>(up)) up = up->parentWidget();
      if (!up) all << w;
    }
  }
  return all;
}

TEST_F(WindowTest, EnglishLocaleShowsTheWindowInEnglish) {
  EXPECT_EQ(Main()->filesGroup->title(), QStringLiteral("Basic settings"));
  EXPECT_EQ(Main()->archiveLabel->text(), QStringLiteral("7z archive:"));
  EXPECT_EQ(Main()->createButton->text(), QStringLiteral("Create"));
  EXPECT_EQ(Main()->showDetailsCheck->text(), QStringLiteral("Show progress"));
  EXPECT_EQ(Main()->pages->tabText(1), QStringLiteral("Texts"));
  EXPECT_EQ(Main()->shortcutPages->tabText(1), QStringLiteral("Shortcut 2"));
  EXPECT_EQ(Main()->shortcuts[0].folder->itemText(3), QStringLiteral("Startup"));
  EXPECT_EQ(Finish()->windowTitle(), QStringLiteral("Installer created"));
  EXPECT_EQ(Finish()->testButton->text(), QStringLiteral("Test"));
  EXPECT_EQ(About()->okButton->text(), QStringLiteral("OK"));
  // messages too
  // messages too: the pre-flight speaks the window's language
  Main()->archiveEdit->setText(QStringLiteral("/nonexistent/a.7z"));
  Main()->installerEdit->setText(QStringLiteral("/nonexistent/a.exe"));
  const QString box = MainWindow::ProblemText(tarvelo::pipeline::Preflight(Main()->ReadRequest()).problems);
  EXPECT_TRUE(box.contains(QStringLiteral("/nonexistent/a.7z"))) << box.toStdString();
  EXPECT_TRUE(box.endsWith(QStringLiteral("No file was written."))) << box.toStdString();
  EXPECT_FALSE(HoldsChinese(box)) << box.toStdString();
  // Qt's own dialogs and numbers in English too
  EXPECT_EQ(QLocale().language(), QLocale::English);

  for (QWidget* w : Everything())
    for (const QString& text : TextsOf(w))
      EXPECT_FALSE(HoldsChinese(text)) << w->objectName().toStdString() << ": " << text.toStdString();
}

// English words are wider than Chinese ones: nothing may be cut off or run
// into its neighbour.
TEST_F(WindowTest, EnglishTextsFitTheirPlaces) {
  for (QWidget* w : Everything()) {
    const QFontMetrics fm(w->font());
    if (auto* c = qobject_cast<QCheckBox*>(w)) {
      EXPECT_LE(c->sizeHint().width(), c->width())
          << c->objectName().toStdString() << ": " << c->text().toStdString() << " needs " << c->sizeHint().width();
    } else if (auto* b = qobject_cast<QPushButton*>(w); b && !b->text().isEmpty()) {
      // the glyph, its gap and the frame beside the caption
      EXPECT_LE(fm.horizontalAdvance(b->text()) + b->iconSize().width() + 12, b->width())
          << b->objectName().toStdString() << ": " << b->text().toStdString();
    } else if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty() && !l->wordWrap()) {
      QWidget* parent = l->parentWidget();
      EXPECT_LE(l->geometry().right(), parent->contentsRect().right()) << l->objectName().toStdString();
      for (QWidget* sibling : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (sibling != l && !sibling->isHidden() && !qobject_cast<QLabel*>(sibling))
          EXPECT_FALSE(l->geometry().intersects(sibling->geometry()))
              << l->objectName().toStdString() << " \"" << l->text().toStdString() << "\" runs into "
              << sibling->objectName().toStdString();
    }
  }
  for (const auto& s : Main()->shortcuts)
    for (int i = 0; i < s.folder->count(); ++i)
      EXPECT_LE(QFontMetrics(s.folder->font()).horizontalAdvance(s.folder->itemText(i)) + 20,
                s.folder->width())
          << s.folder->itemText(i).toStdString();
  for (const QString& line : AboutDialog::ReleaseNotes())
    EXPECT_LT(QFontMetrics(About()->notesView->font()).horizontalAdvance(line), About()->notesView->viewport()->width())
        << line.toStdString();
}

}  // namespace
