// The report data model: nodes and their properties, the index entry, and the data sources with the
// parser that rebuilds the device tree from its text dump.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace reportMaker
{

// One property of a node: a name, its value, the position in the owner's
// children of the node holding its sub-properties (-1: none), and an FYI
// index (-1: none).
struct Property
{
    Property() = default;
    Property(std::string name, std::string value, int link, int fyi)
        : name(std::move(name)), value(std::move(value)), link(link), fyi(fyi)
    {
    }

    std::string name;
    std::string value;
    int link = -1;
    int fyi = -1;
};

// One node of the report tree: a data link, network, device or the sub-node
// of an object, with its properties and children in order of addition.
class CObject
{
  public:
    CObject(std::string name, std::string value, int index)
        : m_name(std::move(name)), m_value(std::move(value)), m_index(index)
    {
    }

    void AddProperty(const std::string& name, const std::string& value, int link);
    void AddChild(const CObject& child) { m_children.push_back(child); }
    void AddChild(CObject&& child) { m_children.push_back(std::move(child)); }
    int ChildCount() const { return static_cast<int>(m_children.size()); }
    // The child at `position`, or null when there is none.
    CObject* GetChild(int position);
    const CObject* GetChild(int position) const;
    // The last property or child; the caller makes sure that one exists.
    Property* LastProperty() { return &m_properties.back(); }
    CObject* LastChild() { return &m_children.back(); }

    void SetFYI(int fyi) { m_fyi = fyi; }
    int GetFYI() const { return m_fyi; }
    int GetIndex() const { return m_index; }

    std::string GetName() const { return m_name; }
    std::string GetValue() const { return m_value; }
    std::vector<Property> GetProperties() const { return m_properties; }
    std::vector<CObject> GetChildren() const { return m_children; }

    // The same without copies, for the writers.
    const std::string& Name() const { return m_name; }
    const std::string& Value() const { return m_value; }
    const std::vector<Property>& Properties() const { return m_properties; }
    const std::vector<CObject>& Children() const { return m_children; }

  private:
    std::string m_name;
    std::string m_value;
    int m_index;
    int m_fyi = -1;
    std::vector<Property> m_properties;
    std::vector<CObject> m_children;
};

// One entry of the report index: its title, the file relative to the reports
// folder, and a line of description.
struct Link
{
    Link(std::string name, std::string file, std::string description)
        : name(std::move(name)), file(std::move(file)), description(std::move(description))
    {
    }

    std::string name;
    std::string file;
    std::string description;
};

// A source of report data: the roots (data links) with everything below them,
// and the FYI notes met on the way.
class CData
{
  public:
    CData() = default;
    virtual ~CData() = default;
    CData(const CData&) = delete;
    CData& operator=(const CData&) = delete;

    virtual void Load() = 0;

    std::vector<CObject*> GetRoots() const;
    int GetCurrentFYI() const { return m_currentFYI; }
    // The FYI text at `position`, or empty text when there is none.
    std::string GetFYIText(int position) const;
    int FYICount() const { return static_cast<int>(m_fyiTexts.size()); }

  protected:
    // Appends an FYI text and gives its position.
    int AddFYIText(std::string text);
    CObject& AddRoot(std::string name, std::string value);
    CObject* LastRoot() { return m_roots.empty() ? nullptr : m_roots.back().get(); }

    std::vector<std::string> m_fyiTexts;
    int m_currentFYI = -1;
    std::vector<std::unique_ptr<CObject>> m_roots;
};

// The tree's text dump ("dump.txt") as a source.
class CDataFile : public CData
{
  public:
    explicit CDataFile(std::string path) : m_path(std::move(path)) {}
    // Reads the dump; a file that cannot be read leaves the source empty.
    void Load() override;
    // The same rules over a dump already read.
    void LoadText(std::string text);
    // True when this source was loaded from exactly these octets of this file.
    bool HoldsText(const std::string& path, std::string_view text) const
    {
        return m_loaded && path == m_path && text == m_text;
    }
    // Reads a whole file; false when it cannot be read.
    static bool ReadDump(const std::string& path, std::string& bytes);

  private:
    std::string m_path;
    std::string m_text;
    bool m_loaded = false;
};

// A source that stays empty.
class CDataBase : public CData
{
  public:
    void Load() override {}
};

} // namespace reportMaker
