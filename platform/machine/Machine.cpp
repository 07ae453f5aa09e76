#include "korva/platform/Machine.h"

#include "MachineIni.h"

#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

namespace korva {

std::unique_ptr<Machine> Machine::open(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        throw MachineError("machine folder " + folder.string() + " does not exist");
    fs::path ini = folder / "machine.ini";
    if (!fs::is_regular_file(ini, ec))
        throw MachineError("machine folder " + folder.string() + " has no machine.ini");
    MachineConfig cfg = readMachineIni(ini);

    std::unique_ptr<Machine> m(new Machine());
    m->m_folder = fs::absolute(folder);
    bool is64 = cfg.facts.bits == 64;
    m->m_system = std::make_unique<SystemQueries>(cfg.facts);
    m->m_files = std::make_unique<FileSystem>(m->m_folder / "drives", cfg.drives);
    m->m_registry = std::make_unique<Registry>(m->m_folder / "registry.reg", is64);
    m->m_shell = std::make_unique<Shell>(*m->m_files, m->m_folder / "journal.log", cfg.associations,
                                         cfg.facts.systemDirectory);
    m->setClock(std::make_unique<SystemClock>());
    if (auto self = m->m_files->windowsPath(fs::read_symlink("/proc/self/exe", ec)); self && !ec)
        m->m_programPath = *self;
    return m;
}

fs::path Machine::locate() {
    if (const char* env = std::getenv("KORVA_MACHINE"); env && *env)
        return fs::path(env);
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (fs::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
            if (fs::is_regular_file(dir / "machine.ini", ec))
                return dir;
            if (dir == dir.root_path())
                break;
        }
    }
    throw MachineError("no machine: KORVA_MACHINE is not set and no folder above " + exe.string() +
                       " holds a machine.ini");
}

} // namespace korva
