#include "korva/platform/VbError.h"

#include <new>

namespace korva {

std::string vbErrorDescription(int number) {
    switch (number) {
    case vberr::InvalidProcedureCall:
        return "Invalid procedure call or argument";
    case vberr::Overflow:
        return "Overflow";
    case vberr::OutOfMemory:
        return "Out of memory";
    case vberr::TypeMismatch:
        return "Type mismatch";
    case vberr::BadFileNameOrNumber:
        return "Bad file name or number";
    case vberr::FileNotFound:
        return "File not found";
    case vberr::FileAlreadyOpen:
        return "File already open";
    case vberr::DeviceIoError:
        return "Device I/O error";
    case vberr::DiskFull:
        return "Disk full";
    case vberr::BadFileName:
        return "Bad file name";
    case vberr::PermissionDenied:
        return "Permission denied";
    case vberr::DiskNotReady:
        return "Disk not ready";
    case vberr::PathFileAccessError:
        return "Path/File access error";
    case vberr::PathNotFound:
        return "Path not found";
    case vberr::InvalidUseOfNull:
        return "Invalid use of Null";
    case vberr::ObjectRequired:
        return "Object required";
    case vberr::CantCreateObject:
        return "ActiveX component can't create object";
    case vberr::ArgumentNotOptional:
        return "Argument not optional";
    default:
        return "Application-defined or object-defined error";
    }
}

std::string errorDescription(const std::exception& e) {
    if (const auto* vb = dynamic_cast<const VbError*>(&e))
        return vb->description();
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return vbErrorDescription(vberr::OutOfMemory);
    return e.what();
}

std::string errorReportText(const std::string& description, const std::string& procedure,
                            const std::string& module) {
    return "Error: " + description + " in " + procedure + " of module " + module;
}

} // namespace korva
