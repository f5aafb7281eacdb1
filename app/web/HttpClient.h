// CHttpClient: the HTTP client of one web-service request. It posts a form-encoded
// body (or gets an address) and hands the reply back as text.
#pragma once

#include "platform/HttpSession.h"

#include <cstddef>
#include <string>

class CHttpClient
{
  public:
    static constexpr int kMissingAddress = -1;
    static constexpr int kTransferFailed = -2;

    explicit CHttpClient(const std::string& agent, const HttpLimits& limits = {});
    ~CHttpClient();
    CHttpClient(const CHttpClient&) = delete;
    CHttpClient& operator=(const CHttpClient&) = delete;

    // False when no transfer handle could be made.
    bool IsOpen() const { return m_session.IsOpen(); }

    // Posts the body (or gets the address) and returns the reply as text, owned by
    // the client until the next retrieval or its end; null when the address is
    // missing (last error -1) or the transfer failed (last error -2). A reply is
    // text: it ends at its first octet 0.
    const char* Retrieve(const char* address, bool post, const char* body, size_t length);
    bool Post(const std::string& address, const char* body, size_t length);
    bool Get(const std::string& address);

    // The raw header lines of the last reply.
    const std::string& GetRawHeaders() const { return m_session.Headers(); }
    // The value of the first header line of that name (letter case ignored), or "".
    std::string FindHeader(const std::string& name) const;
    // The first three consecutive digits on the first header line that contains
    // "http" (letter case ignored), or 0.
    int GetStatusCode() const;

    int LastError() const { return m_lastError; }
    const std::string& LastErrorText() const { return m_session.ErrorText(); }

  private:
    HttpSession m_session;
    int m_lastError = 0;
    std::string m_reply;
};
