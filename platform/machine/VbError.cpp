#include "korva/platform/VbError.h"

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

} // namespace korva
