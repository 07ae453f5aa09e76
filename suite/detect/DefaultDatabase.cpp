#include "suite/detect/DefaultDatabase.h"

#include "korva/platform/Text.h"
#include "suite/core/ErrorReport.h"
#include "suite/core/Forms.h"
#include "suite/detect/KORVASearch.h"
#include "suite/scripts/ScriptCatalogue.h"
#include "suite/scripts/ScriptTexts.h"
#include "suite/scripts/Utility.h"
#include "suite/sysinfo/SystemInformation.h"

#include <array>
#include <string_view>
#include <unordered_set>

namespace korva {

namespace {

constexpr const char* kModule = "Utility";

// The tables of the default database, in the order they are checked.
constexpr std::array<std::string_view, 140> kTables = {
    "agecategory",
    "agegroup",
    "atbaseemissions",
    "atratio",
    "atratiogas2",
    "atrationongas",
    "averagetankgasoline",
    "averagetanktemperature",
    "avgspeedbin",
    "avgspeeddistribution",
    "basefuel",
    "coldsoakinitialhourfraction",
    "coldsoaktanktemperature",
    "complexmodelparametername",
    "complexmodelparameters",
    "county",
    "countyyear",
    "crankcaseemissionratio",
    "criteriaratio",
    "cumtvvcoeffs",
    "datasource",
    "dayofanyweek",
    "dayvmtfraction",
    "driveschedule",
    "drivescheduleassoc",
    "driveschedulesecond",
    "driveschedulesecondlink",
    "emissionprocess",
    "emissionrate",
    "emissionratebyage",
    "enginesize",
    "enginetech",
    "etohbin",
    "extendedidlehours",
    "fueladjustment",
    "fuelengfraction",
    "fuelengtechassoc",
    "fuelformulation",
    "fuelmodelname",
    "fuelmodelwtfactor",
    "fuelmodelyeargroup",
    "fuelparametername",
    "fuelsubtype",
    "fuelsupply",
    "fuelsupplyyear",
    "fueltype",
    "fullacadjustment",
    "generalfuelratio",
    "generalfuelratioexpression",
    "grid",
    "gridzoneassoc",
    "hcpermeationcoeff",
    "hcspeciation",
    "hourday",
    "hourofanyday",
    "hourvmtfraction",
    "hpmsvtype",
    "hpmsvtypeyear",
    "imcoverage",
    "imfactor",
    "iminspectfreq",
    "immodelyeargroup",
    "imteststandards",
    "imtesttype",
    "link",
    "linkaveragespeed",
    "linkhourvmtfraction",
    "linksourcetypehour",
    "q7sulfurcoeff",
    "meanfuelparameters",
    "methanethcratio",
    "modelyear",
    "modelyeargroup",
    "monthgrouphour",
    "monthgroupofanyyear",
    "monthofanyyear",
    "monthvmtfraction",
    "nono2ratio",
    "offnetworklink",
    "zkrtpolprocessrepresented",
    "operatingmode",
    "opmodedistribution",
    "opmodepolprocassoc",
    "oxythreshname",
    "pm10emissionratio",
    "pollutant",
    "pollutantdisplaygroup",
    "pollutantprocessassoc",
    "pollutantprocessmodelyear",
    "processdisplaygroup",
    "refuelingfactors",
    "regclassfraction",
    "regulatoryclass",
    "retrofitinputassociations",
    "roadopmodedistribution",
    "roadtype",
    "roadtypedistribution",
    "samplevehicleday",
    "samplevehiclepopulation",
    "samplevehicletrip",
    "scc",
    "sccprocess",
    "sccroadtype",
    "sccroadtypedistribution",
    "sccvtype",
    "sccvtypedistribution",
    "sho",
    "sizeweightfraction",
    "soakactivityfraction",
    "sourcebin",
    "sourcebindistribution",
    "sourcehours",
    "sourcetypeage",
    "sourcetypeagedistribution",
    "sourcetypehour",
    "sourcetypemodelyear",
    "sourcetypemodelyeargroup",
    "sourcetypepolprocess",
    "sourcetypetechadjustment",
    "sourcetypeyear",
    "sourceusetype",
    "starts",
    "startspervehicle",
    "starttempadjustment",
    "state",
    "sulfateemissionrate",
    "sulfurbase",
    "sulfurcapamount",
    "sulfurmodelcoeff",
    "sulfurmodelname",
    "tanktemperaturegroup",
    "tanktemperaturerise",
    "tankvaporgencoeffs",
    "temperatureadjustment",
    "temperatureprofileid",
    "weightclass",
    "year",
    "zone",
    "zonemonthhour",
    "zoneroadtype",
};

bool usable(const std::string& v) {
    return !v.empty() && v != kUnknown;
}

// B: the database folder inside the MySQL data directory.
std::string databaseFolder(Suite& s) {
    return DeleteLastBackSlash(s, s.status.strMySQLDataDirectory) + "\\data\\" + gKORVADefaultDB;
}

void publish(Suite& s, const std::string& folder, const std::string& status) {
    s.status.gKORVADBDirectory = folder;
    s.status.gKORVADBStatus = status;
    Form& f = s.forms().AutoLoad();
    f.ctl("lblKORVADBdirectory").setCaption(folder);
    f.ctl("lblStatusKORVADB").setCaption(status);
}

} // namespace

bool SearchKORVADB(Suite& s, bool bSuppressErrMsg) {
    return guardedCheck(s, bSuppressErrMsg, "SearchKORVADB", kModule, [&] {
        if (!KORVAFolderKnown(s))
            return false;
        const bool mysql =
            s.status.strStatusMySQLDirectory == kInstalled && usable(s.status.strMySQLDirectory);
        const bool data =
            s.status.strStatusMySQLDataDirectory == kInstalled && usable(s.status.strMySQLDataDirectory);
        if (!mysql || !data) {
            publish(s, kUnknown, kUnknown);
            return false;
        }
        const std::string b = databaseFolder(s);
        if (!CheckDirectoryExists(s, b)) {
            publish(s, kUnknown, kUnknown);
            InstallKORVADefaultDB(s);
            return false;
        }
        if (FindDBFiles(s)) {
            publish(s, b, kInstalled);
            return true;
        }
        if (!bSuppressErrMsg)
            s.ui.msgBox(std::string("KORVA default database ") + gKORVADefaultDB +
                            " is either not installed or corrupted.",
                        MsgButtons::OK, MsgIcon::Critical);
        publish(s, kUnknown, kUnknown);
        InstallKORVADefaultDB(s);
        return false;
    });
}

bool FindDBFiles(Suite& s) {
    try {
        // One listing for all 280 files, matched as FindAFile matches: trimmed, ignoring case,
        // hidden and system files left out. A folder that cannot be listed holds nothing.
        std::unordered_set<std::string> present;
        try {
            for (const auto& entry : s.machine.files().list(databaseFolder(s))) {
                if (!entry.isDirectory && (entry.attributes & (fileattr::Hidden | fileattr::System)) == 0)
                    present.insert(vbUCase(vbTrim(entry.name)));
            }
        } catch (const VbError&) {
        }
        for (const auto table : kTables) {
            const std::string name = vbUCase(std::string(table));
            if (!present.contains(name + ".FRM") || !present.contains(name + ".MYD")) {
                s.ui.msgBox("Error: Table '" + std::string(table) +
                                "' was not found in the KORVA default database.",
                            MsgButtons::OK, MsgWarning);
                return false;
            }
        }
        return true;
    } catch (const std::exception& e) {
        reportError(s.ui, e, "FindDBFiles", kModule);
        return false;
    }
}

void InstallKORVADefaultDB(Suite& s) {
    try {
        const std::string db = gKORVADefaultDB;
        const std::string dataDir = DeleteLastBackSlash(s, s.status.strMySQLDataDirectory);
        const auto answer = s.ui.msgBox(
            std::string("The ") + gKORVARelease + " default database '" + db +
                "' is either not installed or corrupted. Would you like to reinstall it?\r\nWarning: If the "
                "folder/directory '" +
                dataDir + "\\data\\" + db +
                "' already exists, the folder/directory and all files under it will be deleted and "
                "recreated!",
            MsgButtons::YesNo, MsgIcon::Question);
        if (answer != MsgResult::Yes)
            return;
        if (!CreateSelectedTextFile(s, "x_ExtractDBJARFile.bat")) {
            s.ui.msgBox("Warning: failed to create a control file for installing the default database.\r\n"
                        "         There may be a problem of file access/creation.\r\n"
                        "         Error occurred in InstallKORVADefaultDB of module Utility.",
                        MsgButtons::OK, MsgIcon::Critical);
            return;
        }
        s.ui.msgBox("Starting installing default database '" + db +
                        "'. It may take a moment. Please wait until it's done.",
                    MsgButtons::OK, MsgIcon::Information);
        s.ui.doEvents();
        const std::string script =
            DeleteLastBackSlash(s, s.status.strMySQLDirectory) + "\\x_ExtractDBJARFile.bat";
        if (startThroughLibrary(s, "\"" + script + "\"", "") == 0)
            s.gKORVADBExtraction = script;
        else
            s.ui.msgBox(
                "Error: failed to install KORVA default database. Error occurred in InstallKORVADefaultDB of "
                "module Utility.",
                MsgButtons::OK, MsgIcon::Critical);
    } catch (const std::exception& e) {
        reportError(s.ui, e, "InstallKORVADefaultDB", kModule);
    }
}

LineList getTextExtractDBJARFile(Suite& s) {
    const std::string b = batchPath(databaseFolder(s));
    const std::string h = batchPath(s.gHomeDir);
    const std::string j = batchPath(s.status.strJavaDirectory);
    const std::string q = "\"";
    return {
        "REM @echo off",
        "REM set PathSourceDB = " + b,
        "REM set PathJARFile = " + h + "\\data",
        "REM Set PathJarEXE =  " + j + "\\bin\\jar.exe",
        ":installDB",
        "@echo off",
        "if exist " + q + b + "\\*.*" + q + " erase /Q " + q + b + "\\*.*" + q,
        "if exist " + q + b + "\\readme\\*.*" + q + " erase /Q " + q + b + "\\readme\\*.*" + q,
        "if exist " + q + b + q + " rd /Q /S " + q + b + q,
        "if exist " + q + b + "\\readme" + q + " rd /Q /S " + q + b + "\\readme" + q,
        "if not exist " + q + b + q + " md " + q + b + q,
        "if not exist " + q + b + "\\readme" + q + " md " + q + b + "\\readme" + q,
        vbTrim(b.substr(0, 2)),
        "if not exist " + q + b + q + " goto has_error ",
        "cd " + q + b + q,
        "echo !!! Unzipping KORVA default database. It may take a moment.",
        "echo Please wait... ",
        q + j + "\\bin\\jar.exe" + q + " xf " + q + h + "\\data\\korvadb.jar" + q,
        "goto end",
        ":has_error",
        "echo !!! Error: failed to created default database.",
        ":end",
    };
}

} // namespace korva
