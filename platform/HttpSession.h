// HTTP requests over libcurl: one transfer at a time per session, bounded by a
// connect time-out, a total time-out and a cap on the size of the reply.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

// The bounds of one transfer.
struct HttpLimits
{
    std::chrono::milliseconds connectTimeout{5000};
    std::chrono::milliseconds totalTimeout{8000};
    // Octets of the body (and, separately, of the headers) accepted at most.
    size_t maxReplyBytes = 64 * 1024;
};

class HttpSession
{
  public:
    // `agent` is the User-Agent text; an empty one sends none.
    explicit HttpSession(std::string agent, HttpLimits limits = {});
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // False when the library could not make a transfer handle.
    bool IsOpen() const { return m_handle != nullptr; }

    // One POST of `body` with the given content type, or one GET, to an "http://" or
    // "https://" address. True when a whole reply arrived within the limits, whatever
    // its HTTP status; false with ErrorText() when the address is refused, the
    // connection fails, the time runs out or the reply is larger than the cap.
    bool Post(const std::string& address, std::string_view body, const std::string& contentType);
    bool Get(const std::string& address);

    // Of the last transfer: the HTTP status (0 without a reply), the body, the raw
    // header lines and the reason of a failure.
    long StatusCode() const { return m_status; }
    const std::string& Body() const { return m_body; }
    const std::string& Headers() const { return m_headers; }
    const std::string& ErrorText() const { return m_error; }

  private:
    bool Transfer(const std::string& address, bool post, std::string_view body,
                  const std::string& contentType);

    void* m_handle = nullptr; // the library's easy handle
    std::string m_agent;
    HttpLimits m_limits;
    long m_status = 0;
    std::string m_body;
    std::string m_headers;
    std::string m_error;
};

// True when the address starts with "http://" or "https://" (letter case ignored).
bool IsHttpAddress(std::string_view address);
