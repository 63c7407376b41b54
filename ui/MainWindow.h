#pragma once
// The main window: every value of an installer, the create command, the
// silent-installation button, the About button, the file dialogs and the
// three file drop targets.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QSet>
#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "config/CodePage.h"
#include "config/InstallerSettings.h"
#include "ui/Widgets.h"

// The build request's types, declared only: the window's users need not
// include the pipeline.
namespace tarvelo::pipeline {
struct BuildRequest;
struct Problem;
class Problems;
}  // namespace tarvelo::pipeline

class MainWindow : public QWidget {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);

  // What the buttons, the fields' browse buttons and the drops do. A drop
  // takes only its first path.
  void ChooseArchive();
  void ChooseInstaller();
  void ChooseIcon();
  void ChooseEditor();
  void DropArchive(const QStringList& paths);
  void DropIcon(const QStringList& paths);
  void DropEditor(const QStringList& paths);
  // The create command: every step of the request, then the finish dialog.
  void Create();
  void ShowAbout();
  // Unchecks the two boxes that show windows while the installer runs.
  void SetSilentInstallation();

  // The archive path with ".exe" in place of its last three characters; a
  // folder's path with ".exe" added.
  static QString ProposeSfxFile(const QString& archive);

  // The project file: the JSON tarvelo-cli --settings reads. Opening fills
  // every control; false (and said so) when the file cannot be read.
  bool OpenProject(const QString& path);
  // Writes the controls beside the file and renames; false (and said so) on failure.
  bool SaveProject(const QString& path);
  // The controls as the project file's text.
  std::string ProjectText() const;
  QString ProjectPath() const { return projectPath_; }
  // The most recent project first.
  static QStringList RecentProjects();

  // The controls read into a new record. Texts go to the ANSI code page; a
  // path that the code page cannot hold throws, so that no file by another
  // name is ever written.
  tarvelo::InstallerSettings ReadSettings() const;

  // The controls as a build request, in the window's language.
  tarvelo::pipeline::BuildRequest ReadRequest() const;

  // What the one error box says of a request the pre-flight refused: every
  // problem, numbered when there are several.
  static QString ProblemText(const tarvelo::pipeline::Problems& problems);
  // The control of the field a problem is about; null for none.
  QWidget* FieldOf(const tarvelo::pipeline::Problem& problem) const;

  // Controls. Top level.
  QGroupBox* filesGroup;
  tarvelo::ui::PageControl* pages;
  tarvelo::ui::BitmapButton* createButton;
  tarvelo::ui::StatusLine* statusLine;
  tarvelo::ui::BitmapButton* aboutButton;
  tarvelo::ui::BitmapButton* silentButton;
  tarvelo::ui::LinkLabel* feedbackLink;
  // In filesGroup: the archive (or folder) and the installer.
  QLabel* archiveLabel;
  tarvelo::ui::ButtonEdit* archiveEdit;
  QLabel* installerLabel;
  tarvelo::ui::ButtonEdit* installerEdit;
  // The basic settings page.
  QWidget* basicPage;
  QLabel* extractDirLabel;
  QComboBox* extractDirEdit;
  QCheckBox* showDetailsCheck;
  QCheckBox* selfDeleteCheck;
  QLabel* runProgramsLabel;
  tarvelo::ui::Memo* runProgramsMemo;
  QGroupBox* interfaceGroup;
  QLabel* extractDialogWidthLabel;
  tarvelo::ui::NumericEdit* extractDialogWidthEdit;
  QLabel* pathDialogWidthLabel;
  tarvelo::ui::NumericEdit* pathDialogWidthEdit;
  QCheckBox* percentRightCheck;
  QCheckBox* noCaptionPercentCheck;
  QCheckBox* percentUnderBarCheck;
  QCheckBox* visualStylesCheck;
  QCheckBox* boldPercentCheck;
  QCheckBox* dialogIconCheck;
  QCheckBox* pathDialogCheck;
  // The page of the installer's texts.
  QWidget* textsPage;
  QLineEdit* titleEdit;
  QLineEdit* beginPromptEdit;
  QLineEdit* extractPathTitleEdit;
  QLineEdit* extractPathTextEdit;
  QLineEdit* extractTitleEdit;
  QLineEdit* extractDialogTextEdit;
  QLineEdit* extractDialogCancelTextEdit;
  QLineEdit* cancelPromptEdit;
  QLineEdit* errorTitleEdit;
  QLineEdit* finishMessageEdit;
  QLineEdit* helpMessageEdit;
  // The other settings: icon, resource editor, shortcuts.
  QWidget* otherPage;
  QGroupBox* iconGroup;
  QLabel* iconLabel;
  tarvelo::ui::ButtonEdit* iconEdit;
  QLabel* editorLabel;
  tarvelo::ui::ButtonEdit* editorEdit;
  tarvelo::ui::PageControl* shortcutPages;
  // The languages page: which of the module's languages the installer carries.
  QWidget* languagesPage;
  QLabel* languagesLabel;
  QComboBox* languagesEdit;
  // The five shortcut pages, index = slot - 1; their object names end in the slot's number.
  struct ShortcutControls {
    QWidget* page;
    QGroupBox* group;
    QComboBox* folder;  // where the shortcut goes: desktop, start menu, programs, start-up
    QCheckBox* allUsers;
    QComboBox* target;
    QLineEdit* arguments;
    QLineEdit* subfolder;
    QLineEdit* description;
    QLineEdit* name;
    QLineEdit* workingDir;
  };
  std::array<ShortcutControls, tarvelo::kShortcutSlotCount> shortcuts{};

  // Shown over the status line while a request runs, whichever page is open.
  QProgressBar* runProgress;
  QPushButton* cancelRunButton;
  // The project page: the project file and the version information.
  QWidget* projectPage;
  QLabel* projectFileLabel;
  QLineEdit* projectFileEdit;
  QPushButton* openProjectButton;
  QPushButton* saveProjectButton;
  QPushButton* saveProjectAsButton;
  QPushButton* chooseFolderButton;  // a folder to pack, in the archive field
  QLabel* recentProjectsLabel;
  QListWidget* recentProjectsList;
  QGroupBox* versionGroup;
  // One per version field, in the CLI's order.
  std::array<QLineEdit*, 7> versionEdits{};

  // The signing page: the certificate, its password file (never the password) and the time-stamp authorities.
  QWidget* signingPage;
  tarvelo::ui::ButtonEdit* certificateEdit;
  tarvelo::ui::ButtonEdit* passwordFileEdit;
  tarvelo::ui::Memo* timestampUrlsMemo;

  // The four file dialogs.
  QFileDialog* archiveDialog;
  QFileDialog* installerDialog;
  QFileDialog* iconDialog;
  QFileDialog* editorDialog;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool focusNextPrevChild(bool next) override;

 private:
  // Runs a dialog from its remembered file name; the chosen path, or an
  // empty string when the user does not accept.
  QString RunFileDialog(QFileDialog* dialog);
  // Every control from tables, then the tab chain, the dialogs and the handlers.
  void BuildControls();
  void BuildFrame();
  void BuildBasicPage();
  void BuildTextPage();
  void BuildOtherPage();
  void BuildLanguagePage();
  void BuildTabChain();
  void BuildDialogs();
  void ConnectHandlers();
  void BuildProjectPage();
  // The form's pages as the window opens: the first of each.
  void TurnToFirstPages();
  void ChooseAndOpenProject();
  void ChooseFolder();
  bool SaveProjectAsking(bool choose);
  // The interface flags' boxes, each with its bit.
  std::array<std::pair<QCheckBox*, std::uint32_t>, 7> FlagBoxes() const;
  // Every control of the record set from it, its texts in `page`.
  void ShowSettings(const tarvelo::InstallerSettings& s, const tarvelo::CodePage& page);
  // The title: the project's name, marked while the controls differ from the file.
  void UpdateTitle();
  void Remember(const QString& path);
  void ShowRecent();
  // False when the output exists and the user does not want it replaced.
  bool MayReplace(const QString& output);
  // The create command's steps; false when one failed (and said so).
  bool CreateInstaller();
  // The status line says the request failed; the error box says why.
  void Fail(const QString& text);
  // Shows the field's page and puts the focus on it.
  void FocusField(QWidget* field);

  // Tab and Shift+Tab go through this list (Qt's own chain cannot hold a page
  // control's tabs between two controls outside it).
  QList<QWidget*> tabChain_;
  bool running_ = false;
  bool cancelRequested_ = false;
  // The outputs the user agreed to replace in this session: asked once each.
  QSet<QString> replaceAgreed_;
  bool closeAfterRequest_ = false;
  QWidget* focusAfterRequest_ = nullptr;  // the field of the first problem of a refused request
  bool placed_ = false;
  // The open project: its path, the text last read or written, and what the
  // window has no control for (the packing level, unknown keys).
  QString projectPath_;
  std::string savedText_;
  int projectLevel_;
  std::string unknownKeys_ = "{}";
};
