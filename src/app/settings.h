#pragma once

#include <QString>

namespace lumbra {

/// Process-wide settings, held for the life of the process. Only start-up and the
/// company change write them; every other piece of the program reads them.
struct AppSettings {
    QString avantagePath;      ///< folder of the current company's DBF files (…/AVAnn)
    QString lumbraDataPath;    ///< holds MDB/ and RTM/; its last two characters are the company code
    QString geomaticsPath;     ///< holds MDB/ of the geomatics database
    QString kizeoApiKey;       ///< empty: the Kizeo functions are refused
    QString groupCode;
    /// The PostgreSQL connection line of the configuration file; empty when the
    /// databases are the SQLite files of the data folders.
    QString postgresConnection;
    QString companyCode;       ///< two characters, IDENTNUM of the AVANTAGE company
    QString runningVersion;
    QString availableVersion;
    int updateFlag = 0;
    int reportDesignFlag = 0;
    QString firstArgument;
    /// The configuration file the installation was read from, when known (an output
    /// never replaces it).
    QString configFile;

    /// Code typed in the toolbar's password box to turn report-design mode on.
    QString accessCode;

    /// The folder that holds IDENTIF.DBF: the AVANTAGE path less its "AVAnn" folder.
    QString avantageRoot() const;
    /// Lumbra data path + MDB + the pay database file name.
    QString payDatabaseFile() const;
    /// Geomatics path + MDB + the geomatics database file name.
    QString geomaticsDatabaseFile() const;
    /// Lumbra data path + RTM: where user report templates override the built-in ones.
    QString reportTemplateFolder() const;
};

/// The one instance of the process.
AppSettings &settings();

/// File names of the two databases, in their MDB folders.
inline constexpr const char *kPayDatabaseName = "DataLumbra.sqlite";
inline constexpr const char *kGeomaticsDatabaseName = "DataKorvo.sqlite";

}  // namespace lumbra
