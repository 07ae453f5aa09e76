#include "korva/platform/Automation.h"
#include "korva/platform/HeadlessUi.h"
#include "korva/platform/Machine.h"
#include "korva/platform/Shell.h"
#include "korva/platform/UiFactory.h"
#include "platform/testing/MachineBuilder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <unistd.h>

namespace korva {
namespace {

namespace fs = std::filesystem;
using V = ControlLine::Verb;
using testing::readHostFile;

TEST(ControlFile, ParsesEveryLineShape) {
    struct Case {
        const char* line;
        V verb;
        const char* form;
        const char* control;
        int index;
        const char* text;
        int count;
    };
    const Case cases[] = {
        {"answer Yes \"text fragment\"", V::Answer, "", "", -1, "text fragment", 0},
        {"answer ok \"say \\\"hi\\\" to C:\\\\x\"", V::Answer, "", "", -1, "say \"hi\" to C:\\x", 0},
        {"click cmdTestMySQL", V::Click, "", "cmdTestMySQL", -1, "", 0},
        {"click frmSelectDataDirectory.cmdYes", V::Click, "frmSelectDataDirectory", "cmdYes", -1, "", 0},
        {"click frmMsg.LblMsg(14)", V::Click, "frmMsg", "LblMsg", 14, "", 0},
        {"  type txtPortNumber \"3307\"\r", V::Type, "", "txtPortNumber", -1, "3307", 0},
        {"type txtDir \"C:\\MySQL\\data\"", V::Type, "", "txtDir", -1, "C:\\MySQL\\data", 0},
        {"leave txtPortNumber", V::Leave, "", "txtPortNumber", -1, "", 0},
        {"tab 3", V::Tab, "", "", -1, "", 3},
        {"key", V::Key, "", "", -1, "", 13},
        {"key 27", V::Key, "", "", -1, "", 27},
        {"tick TimerMsg 31", V::Tick, "", "TimerMsg", -1, "", 31},
        {"tick frmMsg.TimerMsg", V::Tick, "frmMsg", "TimerMsg", -1, "", 1},
        {"close", V::Close, "", "", -1, "", 0},
        {"close frmSplash", V::Close, "frmSplash", "", -1, "", 0},
        {"dump AutoLoad", V::Dump, "", "AutoLoad", -1, "", 0},
        {"click frmDlg.cmdYes If Enabled", V::Click, "frmDlg", "cmdYes", -1, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto l = parseControlLine(c.line, 7);
        ASSERT_TRUE(l);
        EXPECT_EQ(l->verb, c.verb);
        EXPECT_EQ(l->form, c.form);
        EXPECT_EQ(l->control, c.control);
        EXPECT_EQ(l->index, c.index);
        EXPECT_EQ(l->text, c.text);
        EXPECT_EQ(l->count, c.count);
        EXPECT_EQ(l->number, 7);
    }
    EXPECT_TRUE(parseControlLine("click cmdA if enabled", 1)->ifEnabled);
    EXPECT_FALSE(parseControlLine("click cmdA", 1)->ifEnabled);
    EXPECT_EQ(parseControlLine("answer No \"x\"", 1)->button, MsgResult::No);
    EXPECT_FALSE(parseControlLine("   ", 1));
    EXPECT_FALSE(parseControlLine("# click cmdFoo", 1));
}

TEST(ControlFile, RejectsMalformedLinesNamingTheLine) {
    const char* bad[] = {
        "press cmdGo",
        "answer Maybe \"x\"",
        "answer Yes x",
        "type txtA 3307",
        "type txtA \"open",
        "tab",
        "tab -1",
        "tab three",
        "tick Timer1 0",
        "click",
        "click cmdA cmdB",
        "click cmdA if",
        "click cmdA if visible",
        "click cmdA \"if\" enabled",
        "click cmdA if enabled now",
        "click .cmdA",
        "click cmdA(x)",
        "click a.b.c",
        "dump \"AutoLoad\"",
        "type txtA \"x\"\"y\"",
        "close a.b",
    };
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        try {
            parseControlLine(line, 12);
            ADD_FAILURE() << "accepted";
        } catch (const ControlFileError& e) {
            EXPECT_NE(std::string(e.what()).find("line 12"), std::string::npos) << e.what();
        }
    }
    auto lines = parseControlFile("# start\n\nanswer Yes \"a\"\r\nclick cmdA\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].number, 4);
    EXPECT_EQ(lines[0].source, "answer Yes \"a\"");
}

// A small main window and dialog, run headless with a control file.
struct HeadlessRun {
    fs::path transcript;
    HeadlessUi ui;
    Form main{"AutoLoad", "KORVA"};
    Form dialog{"frmDlg", "Dialog"};
    Control& tabs = main.add("SSTabMain", ControlKind::TabControl);
    Control& dir = main.add("lblDir", ControlKind::Label, "C:\\MySQL");
    Control& port = main.add("txtPort", ControlKind::TextBox, "3306");
    Control& ask = main.add("cmdAsk", ControlKind::CommandButton, "Ask");
    Control& open = main.add("cmdDialog", ControlKind::CommandButton, "Open");
    Control& off = main.add("cmdOff", ControlKind::CommandButton, "Off");
    Control& hidden = main.add("cmdHidden", ControlKind::CommandButton, "Hidden");
    Control& timer = main.add("Timer1", ControlKind::Timer);
    Control& ok = dialog.add("cmdOK", ControlKind::CommandButton, "OK");
    bool afterDialog = false;

    explicit HeadlessRun(const std::string& name) {
        transcript =
            fs::temp_directory_path() / ("korva-automation-" + name + "-" + std::to_string(::getpid()));
        fs::remove(transcript);
        ui.setAppTitle("KORVA");
        tabs.tabCaptions() = {"System", "Java", "MySQL", "Setup"};
        tabs.onGotFocus = [this] { timer.setInterval(300); };
        port.onChange = [this] { dir.setCaption("port " + port.text()); };
        ask.onClick = [this] {
            auto r = ui.msgBox("Restart \"now\"?\r\nSure", MsgButtons::YesNo, MsgIcon::Question);
            dir.setCaption(r == MsgResult::Yes ? "yes" : "no");
        };
        open.onClick = [this] {
            ui.showForm(dialog, true);
            afterDialog = true;
            ui.msgBox("after the dialog");
        };
        off.setEnabled(false);
        hidden.setVisible(false);
        timer.setEnabled(true);
        timer.onTimer = [this] { dir.setToolTip("ticked " + dir.toolTip()); };
        ok.onClick = [this] { ui.unloadForm(dialog); };
        main.onLoad = [this] { ui.msgBox("Welcome", MsgButtons::OK, MsgIcon::Information, "Hello"); };
    }
    ~HeadlessRun() { fs::remove(transcript); }

    Automation& attach(const std::string& controlFile) {
        auto a = std::make_unique<Automation>(ui, parseControlFile(controlFile), transcript);
        Automation& ref = *a;
        ui.attach(std::move(a));
        return ref;
    }
    // The run's exit status, as the program's main returns it.
    int start(const std::string& controlFile) {
        attach(controlFile);
        return go();
    }
    int go() {
        return untilRunEnds([this] {
            ui.showForm(main, false);
            return ui.run();
        });
    }
    std::string lines() const { return readHostFile(transcript); }
};

TEST(HeadlessAutomation, RunsTheLinesAndWritesTheTranscript) {
    HeadlessRun r("main");
    r.start("answer No \"Restart\"\n"
            "type txtPort \"3307\"\n"
            "dump lblDir\n"
            "answer Yes \"Restart\"\n"
            "click cmdAsk\n"
            "tab 2\n"
            "tick Timer1 2\n"
            "dump lblDir\n"
            "dump SSTabMain\n"
            "click cmdDialog\n"
            "dump frmDlg\n"
            "click frmDlg.cmdOK\n");
    EXPECT_TRUE(r.afterDialog);
    EXPECT_EQ(r.lines(), R"(box information OK "Hello" "Welcome" -> OK
show AutoLoad
control AutoLoad.lblDir caption="port 3307" visible=1 enabled=1
box question YesNo "KORVA" "Restart \"now\"?\r\nSure" -> Yes
control AutoLoad.lblDir caption="yes" visible=1 enabled=1 tooltip="ticked ticked "
control AutoLoad.SSTabMain caption="" visible=1 enabled=1 tab=2
show frmDlg
control frmDlg.cmdOK caption="OK" visible=1 enabled=1
unload frmDlg
box none OK "KORVA" "after the dialog" -> OK
end
)");
}

TEST(HeadlessAutomation, AnUnansweredBoxEndsTheRunWithStatus3) {
    HeadlessRun r("unanswered");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(r.start("answer Yes \"Other\"\nanswer OK \"Restart\"\nclick cmdAsk\n"), 3);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                ::testing::HasSubstr("no answer for the message box question YesNo"));
    // The handler that asked goes no further: the run unwinds from the box.
    EXPECT_EQ(r.dir.caption(), "C:\\MySQL");
    std::string t = r.lines();
    EXPECT_NE(
        t.find("box question YesNo \"KORVA\" \"Restart \\\"now\\\"?\\r\\nSure\" -> unanswered\nexit 3\n"),
        std::string::npos)
        << t;
}

TEST(HeadlessAutomation, ALineThatCannotRunEndsTheRunWithStatus4) {
    const char* lines[] = {
        "click cmdNone",      "click cmdOff",  "click cmdHidden",   "click frmNone.cmdOK",
        "type lblDir2 \"x\"", "tick cmdAsk 1", "dump frmDlg.cmdOK", "tab 4",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        HeadlessRun r("bad");
        EXPECT_EQ(r.start(line), 4);
        std::string t = r.lines();
        EXPECT_NE(t.find("error line 1 \"" + std::string(line).substr(0, 4)), std::string::npos) << t;
        EXPECT_NE(t.find("\nexit 4\n"), std::string::npos) << t;
    }
}

TEST(HeadlessAutomation, AClickIfEnabledSkipsWhatTheUserCouldNotClick) {
    HeadlessRun r("ifenabled");
    r.start("click cmdOff if enabled\n"
            "click cmdHidden if enabled\n"
            "click frmDlg.cmdOK if enabled\n"
            "click cmdDialog if enabled\n"
            "click AutoLoad.cmdAsk if enabled\n"
            "click frmDlg.cmdOK if enabled\n");
    EXPECT_EQ(r.lines(), R"(box information OK "Hello" "Welcome" -> OK
show AutoLoad
skip line 1 "click cmdOff if enabled": AutoLoad.cmdOff is disabled
skip line 2 "click cmdHidden if enabled": AutoLoad.cmdHidden is not visible
skip line 3 "click frmDlg.cmdOK if enabled": frmDlg is not shown
show frmDlg
skip line 5 "click AutoLoad.cmdAsk if enabled": AutoLoad.cmdAsk is behind the modal form frmDlg
unload frmDlg
box none OK "KORVA" "after the dialog" -> OK
end
)");
    // A name that no shown form has is still the control file's mistake.
    HeadlessRun typo("ifenabled-typo");
    EXPECT_EQ(typo.start("click cmdNone if enabled"), 4);
    EXPECT_NE(typo.lines().find("unknown control"), std::string::npos) << typo.lines();
}

TEST(HeadlessAutomation, UsedUpLinesEndAtTheNextWaitRunningNoFurtherHandler) {
    HeadlessRun r("usedup");
    EXPECT_EQ(r.start("click cmdDialog\n"), 0);
    EXPECT_FALSE(r.afterDialog);
    EXPECT_FALSE(r.main.loaded());
    EXPECT_EQ(r.lines(), "box information OK \"Hello\" \"Welcome\" -> OK\nshow AutoLoad\nshow frmDlg\nend\n");
}

TEST(HeadlessAutomation, ClosingTheActiveFormAsksQueryUnload) {
    HeadlessRun r("close");
    int asked = 0;
    r.dialog.onQueryUnload = [&](bool& cancel) { cancel = ++asked == 1; };
    r.start("click cmdDialog\nclose\ndump frmDlg.cmdOK\nclose\nclose\n");
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(r.main.loaded());
    std::string t = r.lines();
    EXPECT_NE(t.find("show frmDlg\ncontrol frmDlg.cmdOK caption=\"OK\" visible=1 enabled=1\nunload frmDlg\n"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("unload AutoLoad\nend\n"), std::string::npos) << t;
}

TEST(HeadlessUiTest, WithoutAutomationOnlyOkBoxesAreAnswered) {
    HeadlessUi ui;
    EXPECT_EQ(ui.msgBox("Done."), MsgResult::OK);
    Form f("AutoLoad", "");
    ui.showForm(f, false);
    EXPECT_EQ(ui.run(), 0); // nothing will ever happen: the run ends

    HeadlessUi asking;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(untilRunEnds([&] { return static_cast<int>(asking.msgBox("Go on?", MsgButtons::YesNo)); }), 3);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::HasSubstr("YesNo \"\" \"Go on?\""));
    // Once ended, the run goes on ending at every call.
    EXPECT_EQ(untilRunEnds([&] { return static_cast<int>(asking.msgBox("Done.")); }), 3);
}

// Sets an environment variable for one scope, restoring what was there.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : m_name(name) {
        if (const char* v = std::getenv(name))
            m_saved = v;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() { m_saved ? ::setenv(m_name, m_saved->c_str(), 1) : ::unsetenv(m_name); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_saved;
};

std::vector<fs::path> offersLeft() {
    std::vector<fs::path> left;
    const std::string prefix = "korva-continue-" + std::to_string(::getpid()) + "-";
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path()))
        if (e.path().filename().string().starts_with(prefix))
            left.push_back(e.path());
    return left;
}

// The program a hand-off test starts: this test program, continuing the run it was handed.
TEST(AutomationHandOff, TakerChild) {
    if (!std::getenv("KORVA_CONTINUE"))
        GTEST_SKIP() << "run by AStartedProgramOfOursContinuesWithTheUnusedLines";
    HeadlessRun r("child");
    auto a = Automation::fromEnvironment(r.ui);
    ASSERT_TRUE(a);
    r.ui.attach(std::move(a));
    r.ui.showForm(r.main, false);
    r.ui.run();
}

// A restart hands the unused lines (and the answer rules) to the started program when that
// program takes them up; a tool started the same way leaves them to the starter.
TEST(AutomationHandOff, AStartedProgramOfOursContinuesWithTheUnusedLines) {
    auto tm =
        korva::testing::MachineBuilder().file("D:\\tool.exe").file("D:\\Support_Files\\suiterun.exe").build();
    Machine& m = tm->machine();
    fs::copy_file("/bin/true", m.files().hostPath("D:\\tool.exe"), fs::copy_options::overwrite_existing);
    fs::copy_file("/proc/self/exe", m.files().hostPath("D:\\Support_Files\\suiterun.exe"),
                  fs::copy_options::overwrite_existing);
    HeadlessRun r("handoff");
    r.ask.onClick = [&] {
        m.shell().execute("D:\\missing.exe", "/q");
        m.shell().execute("\"D:\\tool.exe\"", "");
    };
    r.open.onClick = [&] {
        m.shell().execute("\"D:\\Support_Files\\suiterun.exe\"",
                          "--gtest_filter=AutomationHandOff.TakerChild");
    };
    Automation& a = r.attach("answer Yes \"Restart\"\nclick cmdAsk\ndump lblDir\nclick cmdDialog\n"
                             "dump lblDir\nanswer No \"x\"\n");
    a.handOffToStartedPrograms();
    a.watchShell(m.shell());
    r.ui.showForm(r.main, false);
    r.ui.run();
    const std::string parent = "box information OK \"Hello\" \"Welcome\" -> OK\n"
                               "show AutoLoad\n"
                               "start \"D:\\missing.exe\" \"/q\" -> 2\n"
                               "start \"D:\\tool.exe\" \"\" -> 0\n"
                               "control AutoLoad.lblDir caption=\"C:\\MySQL\" visible=1 enabled=1\n";
    std::string t = r.lines();
    ASSERT_EQ(t.substr(0, parent.size()), parent) << t;
    // The child ran the one line left and appended to the same transcript; the parent ran none.
    // The parent's start line is written once the start returned: the child may be first.
    for (int i = 0; i < 500 && std::count(t.begin(), t.end(), '\n') < 11; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        t = r.lines();
    }
    std::string rest = t.substr(parent.size());
    EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), 6) << t;
    int ends = 0; // the child's and the parent's
    for (std::size_t at = rest.find("end\n"); at != std::string::npos; at = rest.find("end\n", at + 1))
        ends += at == 0 || rest[at - 1] == '\n';
    EXPECT_EQ(ends, 2) << t;
    for (const char* line :
         {"start \"D:\\Support_Files\\suiterun.exe\" \"--gtest_filter=AutomationHandOff.TakerChild\" -> 0\n",
          "end\n", "show AutoLoad\n", "box information OK \"Hello\" \"Welcome\" -> OK\n",
          "control AutoLoad.lblDir caption=\"C:\\MySQL\" visible=1 enabled=1\n"})
        EXPECT_NE(rest.find(line), std::string::npos) << line << t;
    EXPECT_TRUE(offersLeft().empty());
}

// Lines handed over are taken by exactly one program: a second look finds none.
TEST(AutomationHandOff, HandedLinesAreTakenOnce) {
    fs::path file = fs::temp_directory_path() / ("korva-handed-" + std::to_string(::getpid()));
    std::ofstream(file) << "answer Yes \"Restart\"\nclick cmdAsk\n";
    ScopedVariable handed("KORVA_CONTINUE", file.string());
    ScopedVariable control("KORVA_CONTROL", "/nonexistent/never-read.ctl");
    HeadlessUi ui;
    auto first = Automation::fromEnvironment(ui);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->pending());
    EXPECT_FALSE(fs::exists(file));
    auto second = Automation::fromEnvironment(ui);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->pending());
    EXPECT_FALSE(fs::exists(file.string() + ".taken"));
}

TEST(AutomationHandOff, AControlFileWithAByteOrderMarkReadsAsWithout) {
    const fs::path file = fs::temp_directory_path() / ("korva-bom-" + std::to_string(::getpid()));
    std::ofstream(file, std::ios::binary) << "\xEF\xBB\xBF"
                                          << "answer Yes \"Restart\"\nclick cmdAsk\n";
    // A file the runner refuses ends the program, hence the child process.
    EXPECT_EXIT(
        {
            ::setenv("KORVA_CONTROL", file.c_str(), 1);
            ::unsetenv("KORVA_TRANSCRIPT");
            HeadlessUi ui;
            auto a = Automation::fromEnvironment(ui);
            const bool pending = a && a->pending();
            a.reset();
            std::exit(pending ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    fs::remove(file);
}

// A started program gets the transcript as an absolute path and never the control file
// itself, which it would run from the top; the starter's own environment stays as it was.
TEST(AutomationHandOff, AStartedProgramGetsTheTranscriptAndNoControlFile) {
    const fs::path folder = fs::temp_directory_path() / ("korva-rel-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    std::ofstream(folder / "run.ctl") << "dump lblDir\n";
    auto tm = korva::testing::MachineBuilder().file("D:\\sh.exe").build();
    Machine& m = tm->machine();
    fs::copy_file("/bin/sh", m.files().hostPath("D:\\sh.exe"), fs::copy_options::overwrite_existing);
    {
        ScopedVariable control("KORVA_CONTROL", (folder / "run.ctl").string());
        ScopedVariable transcript("KORVA_TRANSCRIPT", "t.txt");
        HeadlessUi ui;
        auto a = Automation::fromEnvironment(ui);
        ASSERT_TRUE(a);
        a->watchShell(m.shell());
        auto started = m.shell().start(
            "D:\\sh.exe",
            "-c \"echo $KORVA_TRANSCRIPT/${KORVA_CONTROL-none}/${KORVA_CONTINUE+offered} > env.txt\"");
        ASSERT_TRUE(started.process->wait(std::chrono::seconds(10)));
        EXPECT_EQ(std::string(std::getenv("KORVA_TRANSCRIPT")), "t.txt");
        fs::current_path(before);
        EXPECT_EQ(readHostFile(m.files().hostPath("D:\\env.txt")),
                  (folder / "t.txt").string() + "/none/offered\n");
    }
    EXPECT_TRUE(readHostFile(folder / "t.txt").starts_with("start \"D:\\sh.exe\""))
        << readHostFile(folder / "t.txt");
    EXPECT_TRUE(offersLeft().empty()); // taken back from the program that ended without it
    fs::remove_all(folder);
}

TEST(AutomationHandOff, AMalformedControlFileIsAnErrorWithStatus2) {
    fs::path file = fs::temp_directory_path() / ("korva-bad-" + std::to_string(::getpid()));
    fs::path transcript = file.string() + ".txt";
    std::ofstream(file) << "click cmdA\npress cmdB\n";
    ScopedVariable control("KORVA_CONTROL", file.string());
    ScopedVariable written("KORVA_TRANSCRIPT", transcript.string());
    HeadlessUi ui;
    try {
        Automation::fromEnvironment(ui);
        ADD_FAILURE() << "accepted";
    } catch (const ControlFileError& e) {
        EXPECT_NE(std::string(e.what()).find("line 2: unknown command 'press'"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(readHostFile(transcript),
              "error " + file.string() + ": control file line 2: unknown command 'press'\nexit 2\n");
    fs::remove(file);
    fs::remove(transcript);
}

// The machine's scripts: every end is in the transcript; `wait` and the end of a headless run
// wait for them, and a script still running then ends the run with status 5.
class ScriptWaits : public ::testing::Test {
protected:
    std::unique_ptr<korva::testing::TestMachine> tm =
        korva::testing::MachineBuilder().windowsPrograms().file("C:\\s\\a.bat").build();
    HeadlessRun r{"scripts"};

    void interpreter(const char* hostProgram) {
        const fs::path cmd = tm->machine().files().hostPath("C:\\Windows\\system32\\cmd.exe");
        fs::remove(cmd);
        fs::copy_file(hostProgram, cmd);
    }
    Automation& attach(const std::string& lines, const std::string& parameters = "") {
        r.open.onClick = [this, parameters] { tm->machine().shell().execute("C:\\s\\a.bat", parameters); };
        Automation& a = r.attach(lines);
        a.watchShell(tm->machine().shell());
        a.setScriptWait(std::chrono::seconds(1));
        return a;
    }
    // Runs the lines, which must end the program with status 5 and error output matching
    // message; the transcript.
    std::string endsWithStatus5(const std::string& lines, const std::string& parameters = "",
                                const char* message = "") {
        attach(lines, parameters);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(r.go(), 5);
        EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::HasSubstr(message));
        return r.lines();
    }
};

TEST_F(ScriptWaits, WaitAndTheEndReportEveryScriptsEnd) {
    interpreter("/bin/false");
    attach("click cmdDialog\nwait\ndump lblDir\nclick cmdDialog\n");
    r.go();
    EXPECT_EQ(r.lines(), "box information OK \"Hello\" \"Welcome\" -> OK\n"
                         "show AutoLoad\n"
                         "start \"C:\\s\\a.bat\" \"\" -> 0\n"
                         "ended \"C:\\s\\a.bat\" -> 1\n"
                         "control AutoLoad.lblDir caption=\"C:\\MySQL\" visible=1 enabled=1\n"
                         "start \"C:\\s\\a.bat\" \"\" -> 0\n"
                         "ended \"C:\\s\\a.bat\" -> 1\n"
                         "end\n");
}

// A wait line waits for every script of the run on the machine, also those another program of
// the run started (it has the run's name from its starter).
TEST_F(ScriptWaits, WaitCoversScriptsOfOtherPrograms) {
    interpreter("/usr/bin/tail");
    const ScopedVariable run("KORVA_RUN", "the-run");
    auto other = Machine::open(tm->folder());
    ASSERT_EQ(other->shell().execute("C:\\s\\a.bat", "-F"), shellcode::Started);
    const std::string t = endsWithStatus5("wait\n");
    EXPECT_NE(t.find("error line 1 \"wait\": scripts still running after 1 seconds: \"C:\\s\\a.bat\"\n"),
              std::string::npos)
        << t;
}

// A program of the run is waited for too, and named as a program, not as a script.
TEST_F(ScriptWaits, AProgramStillRunningIsNamedAsAProgram) {
    const ScopedVariable run("KORVA_RUN", "the-run");
    fs::copy_file("/usr/bin/tail", tm->machine().files().hostPath("C:\\s\\slow.exe"));
    auto other = Machine::open(tm->folder());
    ASSERT_EQ(other->shell().execute("C:\\s\\slow.exe", "-f /dev/null"), shellcode::Started);
    const auto pid = other->shell().lastProgramId();
    ASSERT_TRUE(pid);
    const std::string t = endsWithStatus5("wait\n");
    ::kill(*pid, SIGKILL);
    EXPECT_NE(t.find("error line 1 \"wait\": programs still running after 1 seconds: \"slow.exe\"\n"),
              std::string::npos)
        << t;
}

TEST_F(ScriptWaits, AScriptStillRunningEndsTheRunWithStatus5) {
    interpreter("/usr/bin/tail"); // tail /c <file> -F never ends
    const std::string waited = endsWithStatus5("click cmdDialog\nwait\ndump lblDir\n", "-F",
                                               "scripts still running after 1 seconds");
    EXPECT_NE(waited.find("start \"C:\\s\\a.bat\" \"-F\" -> 0\nerror line 2 \"wait\": scripts still "
                          "running after 1 seconds: \"C:\\s\\a.bat\"\nexit 5\n"),
              std::string::npos)
        << waited;
}

TEST_F(ScriptWaits, AScriptStillRunningAtTheEndEndsTheRunWithStatus5) {
    interpreter("/usr/bin/tail");
    const std::string ended = endsWithStatus5("click cmdDialog\ndump lblDir\n", "-F");
    EXPECT_NE(
        ended.find("enabled=1\nerror scripts still running after 1 seconds: \"C:\\s\\a.bat\"\nexit 5\n"),
        std::string::npos)
        << ended;
}

// With a user at the screen, the automation answers until the lines are used up and the
// program has waited once more; from then on the user answers.
TEST(AutomationWithUser, HandsTheBoxesToTheUserAfterTheLastLine) {
    struct UserUi : HeadlessUi {
        std::vector<std::string> asked;
        bool hasUser() const override { return true; }
        MsgResult presentMsgBox(const MsgBoxRequest& r) override {
            asked.push_back(r.text);
            return MsgResult::Yes;
        }
    } ui;
    Form f("AutoLoad", "");
    Control& ask = f.add("cmdAsk", ControlKind::CommandButton);
    std::vector<MsgResult> answers;
    ask.onClick = [&] {
        answers.push_back(ui.msgBox("Restart?", MsgButtons::YesNo));
        answers.push_back(ui.msgBox("Done."));
    };
    f.onLoad = [&] { answers.push_back(ui.msgBox("Welcome")); };
    ui.attach(
        std::make_unique<Automation>(ui, parseControlFile("answer No \"Restart\"\nclick cmdAsk\n"), ""));
    ui.showForm(f, false);
    ui.run();
    answers.push_back(ui.msgBox("Restart?", MsgButtons::YesNo));
    EXPECT_EQ(answers, (std::vector<MsgResult>{MsgResult::OK, MsgResult::No, MsgResult::OK, MsgResult::Yes}));
    EXPECT_EQ(ui.asked, std::vector<std::string>{"Restart?"});
}

TEST(UiChoice, FollowsKorvaUiThenTheDisplay) {
    const char* names[] = {"KORVA_UI", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    for (const char* n : names) {
        const char* v = std::getenv(n);
        saved.emplace_back(n, v ? std::optional<std::string>(v) : std::nullopt);
    }
    struct Case {
        const char *ui, *display, *wayland, *qpa;
        UiKind kind;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, UiKind::Headless},
        {"headless", ":0", nullptr, "xcb", UiKind::Headless},
        {"qt", nullptr, nullptr, nullptr, UiKind::Qt},
        {nullptr, ":0", nullptr, nullptr, UiKind::Qt},
        {nullptr, nullptr, "wayland-0", nullptr, UiKind::Qt},
        {nullptr, nullptr, nullptr, "offscreen", UiKind::Qt},
        {nullptr, "", nullptr, nullptr, UiKind::Headless},
    };
    for (const Case& c : cases) {
        const char* values[] = {c.ui, c.display, c.wayland, c.qpa};
        for (int i = 0; i < 4; ++i)
            values[i] ? ::setenv(names[i], values[i], 1) : ::unsetenv(names[i]);
        EXPECT_EQ(chooseUi(), c.kind) << (c.ui ? c.ui : "-") << " " << (c.display ? c.display : "-");
    }
    for (auto& [n, v] : saved)
        v ? ::setenv(n.c_str(), v->c_str(), 1) : ::unsetenv(n.c_str());
}

} // namespace
} // namespace korva
