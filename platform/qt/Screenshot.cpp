#include "platform/qt/Screenshot.h"

#include "platform/qt/FormWidget.h"

#include <QCoreApplication>
#include <QPixmap>

namespace korva {

bool saveScreenshot(Form& form, const std::string& pngPath, int tab) {
    // A picture must not run the form's handlers (the first focus, its timers).
    FormWidget::Hooks hooks;
    hooks.dispatch = [](const std::function<void()>&) {};
    hooks.timersLive = [] { return false; };
    FormWidget window(form, std::move(hooks));
    window.setAttribute(Qt::WA_DontShowOnScreen);
    // The tabbed main window at the screen size it is made for; dialogs at their own size.
    if (window.mainTabs())
        window.resize(1024, 768);
    if (tab >= 0)
        window.showPage(tab);
    window.show();
    QCoreApplication::processEvents();
    const bool saved = window.grab().save(QString::fromStdString(pngPath), "PNG");
    window.hide();
    return saved;
}

} // namespace korva
