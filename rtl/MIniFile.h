#pragma once
// INI files of text keys in sections, and the host's own one (IniFile()).

#include <QString>

namespace qen {

class MIniFile {
public:
    explicit MIniFile(const QString& fileName = {}) : fileName_(fileName) {}
    QString fileName() const { return fileName_; }
    void setFileName(const QString& fileName) { fileName_ = fileName; }

    // A missing key reads as `fallback`.
    QString ReadString(const QString& section, const QString& key, const QString& fallback = {}) const;
    // Written at once; false when the file cannot be written.
    bool WriteString(const QString& section, const QString& key, const QString& value);

private:
    QString fileName_;
};

// The host's INI file: "Qen.ini" in the user's configuration folder unless the host names another.
MIniFile& IniFile();

}  // namespace qen
