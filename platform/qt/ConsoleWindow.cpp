#include "platform/qt/ConsoleWindow.h"

#include "korva/platform/Shell.h"
#include "platform/qt/FormWidget.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QTimer>

#include <fstream>

namespace korva {

ConsoleWindow::ConsoleWindow(std::shared_ptr<RunningScript> script)
    : m_script(std::move(script)), m_timer(new QTimer(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(toQt(m_script->file()));
    setReadOnly(true);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::black);
    colours.setColor(QPalette::Text, QColor(192, 192, 192));
    setPalette(colours);
    resize(640, 330);
    connect(m_timer, &QTimer::timeout, this, [this] { poll(); });
    m_timer->start(100);
    show();
    poll(); // a script that has ended already closes the window at once
}

void ConsoleWindow::readMore() {
    std::ifstream in(m_script->console(), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(m_read));
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        return;
    m_read += bytes.size();
    std::string text;
    for (char c : bytes)
        if (c != '\r')
            text += c;
    moveCursor(QTextCursor::End);
    insertPlainText(toQt(text));
    moveCursor(QTextCursor::End);
}

void ConsoleWindow::poll() {
    readMore();
    if (m_script->wait(std::chrono::milliseconds(0))) {
        m_timer->stop();
        close();
    }
}

void ConsoleWindow::closeEvent(QCloseEvent* event) {
    m_timer->stop();
    m_script->terminate();
    event->accept();
}

} // namespace korva
