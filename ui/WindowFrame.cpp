#include "ui/WindowFrame.h"

#include <QPalette>

#include "ui/Artwork.h"
#include "ui/Widgets.h"

namespace tarvelo::ui {

const char* const kFeedbackUrl = "https://tarvelo.example/feedback";

void SetUpWindowFrame(QWidget* w, const QString& caption, QSize client) {
  w->setWindowTitle(caption);
  w->setWindowFlags((w->windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                    Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  w->setFixedSize(client);
  ApplyFormFont(w);
  w->setAutoFillBackground(true);
  w->setBackgroundRole(QPalette::Button);  // clBtnFace
  w->setWindowIcon(AppIcon());
  w->setAcceptDrops(false);
}

}  // namespace tarvelo::ui
