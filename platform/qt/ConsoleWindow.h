#pragma once
// A script's console window, the DOS window of a script start: monospace, titled with the
// script's path, showing what the script writes as it writes it (read from its console
// file), closed when the script ends. Closing it ends the script, as closing a console does.
#include <QPlainTextEdit>

#include <cstdint>
#include <memory>

class QTimer;

namespace korva {

class RunningScript;

class ConsoleWindow : public QPlainTextEdit {
public:
    // Shows the window.
    explicit ConsoleWindow(std::shared_ptr<RunningScript> script);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Appends what the console file has gained; closes the window once the script has ended.
    void poll();
    void readMore();

    std::shared_ptr<RunningScript> m_script;
    std::uintmax_t m_read = 0;
    QTimer* m_timer;
};

} // namespace korva
