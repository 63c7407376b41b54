#pragma once
// What every window of the program shares: the fixed frame, the font, the
// colours and the icon.
#include <QSize>
#include <QString>
#include <QWidget>

namespace tarvelo::ui {

// Caption, a fixed client area, a single border with system menu and
// minimise but no maximise, the button-face background and the form font.
void SetUpWindowFrame(QWidget* w, const QString& caption, QSize client);

// The feedback page behind the link labels.
extern const char* const kFeedbackUrl;

}  // namespace tarvelo::ui
