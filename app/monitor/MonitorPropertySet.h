// The monitor list's property columns as the operator chose them: the column file
// "monitorListSettings.txt" in the documents folder and its set of identifiers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class MonitorPropertySet
{
  public:
    // Adds the identifiers of a column file; false (set unchanged) when it cannot be opened.
    bool Load(const std::string& path);
    // Writes the column file, replacing the old one only once the new one is whole.
    bool Save(const std::string& path) const;
    // The file's text as Save writes it, and the identifiers of a file's text.
    std::string Text() const;
    void Parse(const std::string& text);

    // Identifiers are whole property identifiers, 0 to 4194303.
    void Set(uint32_t identifier, bool flag) { m_flags[identifier] = flag; }
    bool IsSet(uint32_t identifier) const
    {
        const auto it = m_flags.find(identifier);
        return it != m_flags.end() && it->second;
    }
    void Clear() { m_flags.clear(); }
    int Count() const { return static_cast<int>(m_flags.size()); }
    // The identifiers whose flag is set, ascending.
    std::vector<uint32_t> Selected() const;

    static void TrimLeft(std::string& text);
    static void Split(const std::string& text, std::vector<std::string>& list, const char* delimiters);
    static bool IsCommentLine(const std::string& text);

  private:
    std::map<uint32_t, bool> m_flags;
};

// The column file's path: the documents folder and its name, or the bare name when
// the documents folder cannot be had.
std::string MonitorColumnFilePath();
