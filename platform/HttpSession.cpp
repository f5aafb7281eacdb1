// HTTP requests over libcurl with time-outs and a reply-size cap.
#include "platform/HttpSession.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace
{

// The library's global set-up, done once before the first handle is made.
void InitCurlOnce()
{
    static std::once_flag once;
    // Sessions may be constructed on several threads; call_once makes the others wait until the
    // set-up has finished.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    // The length test comes first: std::equal walks the whole prefix and would read past the end
    // of a shorter text.
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) {
                          // tolower is undefined for negative values, which a plain char above 127
                          // can have.
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

// Where the library hands the body or the header lines; refuses octets past the cap,
// which ends the transfer with a write error.
struct Sink
{
    std::string* text;
    size_t limit;
    bool overflow = false;
};

size_t Collect(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    // A piece that does not fit is dropped whole. With a limit of 65536 and 65000 octets held, 536
    // more are taken, but 537 end the transfer.
    if (sink->text->size() + n > sink->limit)
    {
        // Lets Transfer tell a reply over the cap from the library's other write errors.
        sink->overflow = true;
        return 0;
    }
    sink->text->append(data, n);
    return n;
}

} // namespace

bool IsHttpAddress(std::string_view address)
{
    return StartsWithNoCase(address, "http://") || StartsWithNoCase(address, "https://");
}

HttpSession::HttpSession(std::string agent, HttpLimits limits) : m_agent(std::move(agent)), m_limits(limits)
{
    InitCurlOnce();
    m_handle = curl_easy_init();
}

HttpSession::~HttpSession()
{
    if (m_handle != nullptr)
        curl_easy_cleanup(static_cast<CURL*>(m_handle));
}

bool HttpSession::Post(const std::string& address, std::string_view body, const std::string& contentType)
{
    return Transfer(address, true, body, contentType);
}

bool HttpSession::Get(const std::string& address)
{
    return Transfer(address, false, {}, {});
}

bool HttpSession::Transfer(const std::string& address, bool post, std::string_view body,
                           const std::string& contentType)
{
    // Cleared before any check, so that a refused address does not leave the previous reply
    // readable.
    m_status = 0;
    m_body.clear();
    m_headers.clear();
    m_error.clear();
    if (m_handle == nullptr)
    {
        m_error = "no transfer handle";
        return false;
    }
    if (!IsHttpAddress(address))
    {
        m_error = "not an http:// or https:// address";
        return false;
    }
    CURL* curl = static_cast<CURL*>(m_handle);
    // Drops the previous transfer's options, so a Get after a Post is not sent as a POST; open
    // connections stay with the handle for reuse.
    curl_easy_reset(curl);

    char errorBuffer[CURL_ERROR_SIZE] = {};
    // The sinks and the error buffer live on this stack frame while the handle holds pointers to
    // them.
    Sink bodySink{&m_body, m_limits.maxReplyBytes};
    Sink headerSink{&m_headers, m_limits.maxReplyBytes};
    curl_slist* headers = nullptr;
    if (post)
        headers = curl_slist_append(headers, ("Content-Type: " + contentType).c_str());
    // No "Expect: 100-continue" round trip before the body.
    headers = curl_slist_append(headers, "Expect:");

    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps the library from using signals for time-outs, which would disturb a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_limits.connectTimeout.count()));
    // Counts from the start and includes connecting: with the defaults, a connect of 4000 ms
    // leaves 4000 ms for the rest.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(m_limits.totalTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &bodySink);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Collect);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &headerSink);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (!m_agent.empty())
        curl_easy_setopt(curl, CURLOPT_USERAGENT, m_agent.c_str());
    if (post)
    {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // The explicit size lets the body hold zero octets and spares it a terminator, which a
        // string_view does not promise.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        // The library does not copy these octets; the caller's body must stay alive until the
        // transfer returns.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    }

    const CURLcode result = curl_easy_perform(curl);
    // The handle outlives this call, but the list and the buffer do not, so both are detached
    // before they go.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_slist_free_all(headers);

    if (result != CURLE_OK)
    {
        if (bodySink.overflow || headerSink.overflow)
            m_error = "reply larger than " + std::to_string(m_limits.maxReplyBytes) + " octets";
        else
            m_error = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(result);
        // Part of a body may have arrived before the failure; it is not handed out as a reply.
        m_body.clear();
        return false;
    }
    // Read only on success, so a transfer cut off after its status line still reports 0.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &m_status);
    return true;
}
