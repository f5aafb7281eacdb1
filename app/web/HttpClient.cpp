// CHttpClient: one form-encoded POST (or GET) and its reply as text.
#include "app/web/HttpClient.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace
{

// Works on its own copy, so callers can compare without regard to letter case and still take
// values from the line as it was received.
std::string Lower(std::string text)
{
    // The parameter is unsigned char because tolower is undefined for the negative values a plain
    // char can hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The header lines without their line ends.
template <class Visit> void ForEachLine(const std::string& headers, Visit visit)
{
    // Hands over one line at a time until the visitor returns true. "HTTP/1.1 200 OK\r\nA: b" ends
    // its first line at 16, so the second starts at 17.
    size_t start = 0;
    while (start < headers.size())
    {
        size_t end = headers.find('\n', start);
        // A last line without a line feed is still visited; start then passes the size and ends
        // the loop.
        if (end == std::string::npos)
            end = headers.size();
        std::string line = headers.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (visit(line))
            return;
        start = end + 1;
    }
}

} // namespace

CHttpClient::CHttpClient(const std::string& agent, const HttpLimits& limits) : m_session(agent, limits) {}

CHttpClient::~CHttpClient() = default;

bool CHttpClient::Post(const std::string& address, const char* body, size_t length)
{
    // A null body is sent as an empty one, whatever length came with it.
    if (!m_session.Post(address, std::string_view(body != nullptr ? body : "", body != nullptr ? length : 0),
                        "application/x-www-form-urlencoded"))
    {
        m_lastError = kTransferFailed;
        return false;
    }
    return true;
}

bool CHttpClient::Get(const std::string& address)
{
    if (!m_session.Get(address))
    {
        m_lastError = kTransferFailed;
        return false;
    }
    return true;
}

const char* CHttpClient::Retrieve(const char* address, bool post, const char* body, size_t length)
{
    m_reply.clear();
    if (address == nullptr)
    {
        m_lastError = kMissingAddress;
        return nullptr;
    }
    // Post and Get have already set the last error. Success does not reset it, so it has a meaning
    // only after a null return.
    if (!(post ? Post(address, body, length) : Get(address)))
        return nullptr;
    const std::string& octets = m_session.Body();
    // "ab", an octet 0 and "cd" become "ab". An empty reply gives an empty text, not null, so
    // callers can tell it from a failure.
    m_reply.assign(octets.c_str(), strnlen(octets.c_str(), octets.size()));
    return m_reply.c_str();
}

std::string CHttpClient::FindHeader(const std::string& name) const
{
    // The colon takes part in the comparison, so asking for "Content" does not match
    // "Content-Type: ...".
    const std::string wanted = Lower(name) + ":";
    std::string value;
    ForEachLine(m_session.Headers(),
                [&](const std::string& line)
                {
                    if (Lower(line.substr(0, wanted.size())) != wanted)
                        return false;
                    value = line.substr(wanted.size());
                    // For a value of blanks only, the search gives npos and the erase empties it.
                    value.erase(0, value.find_first_not_of(" \t"));
                    return true;
                });
    return value;
}

int CHttpClient::GetStatusCode() const
{
    int code = 0;
    ForEachLine(m_session.Headers(),
                [&](const std::string& line)
                {
                    if (Lower(line).find("http") == std::string::npos)
                        return false;
                    // In "HTTP/1.1 200 OK" the version has no three digits in a row, so the first
                    // match is at index 9 and gives 200.
                    for (size_t i = 0; i + 3 <= line.size(); ++i)
                        if (std::isdigit(static_cast<unsigned char>(line[i])) &&
                            std::isdigit(static_cast<unsigned char>(line[i + 1])) &&
                            std::isdigit(static_cast<unsigned char>(line[i + 2])))
                        {
                            code = std::stoi(line.substr(i, 3));
                            break;
                        }
                    return true;
                });
    return code;
}
