#pragma once
// The record of a running service of a machine, <machine>/services/<name>.pid: its process id
// with the time the process started and the boot it started in, so that an id the host gave
// out again, or a process of another machine, is never taken for the service (and signalled).
#include <filesystem>
#include <optional>
#include <string>

namespace korva {

// Writes the record of the live process pid (atomically: a record is whole or absent). Throws
// std::system_error, leaving no file, when it cannot be written or the process has gone.
void writeServiceRecord(const std::filesystem::path& file, int pid);

// The process the record names, when it still is the machine's service: the same process
// (id, start, boot), started for this machine (its KORVA_MACHINE names exactly the folder),
// running a program of the machine or the host server on the machine's option file for the
// service (<machine>/services/<name>.cnf). nullopt for anything else, also a torn record.
std::optional<int> recordedServiceProcess(const std::filesystem::path& machineFolder,
                                          const std::filesystem::path& file);

// Removes the private folders in /tmp that the machine's services/*.folder records name (made
// for a service whose socket would not fit in the machine's folder) and the records, once the
// services have ended. A record naming anything else removes nothing but itself.
void releaseServiceFolders(const std::filesystem::path& machineFolder);

} // namespace korva
