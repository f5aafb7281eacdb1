// CWebServiceClient and theWebServiceClient: the maker's web service over HTTP. It
// asks for a newer version, sends feedback and the usage statistics, and opens the
// referral, help and installer pages in the browser. Each request is one
// form-encoded POST made by a worker thread while the calling thread waits for it,
// calling the idle callback so that the window stays painted.
#pragma once

#include "app/web/WebServiceConfig.h"
#include "datalink/NetworkTypes.h"
#include "platform/HttpSession.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <thread>

class CHttpClient;

class CWebServiceClient
{
  public:
    // Result codes of the operations.
    static constexpr int kDone = 1;
    static constexpr int kNoUpdate = 2;
    static constexpr int kUpdate = 3;
    static constexpr int kBadBrowserAddress = -2;
    static constexpr int kNoReply = -3;
    static constexpr int kEmptyReply = -4;
    static constexpr int kUnexpectedReply = -5;
    static constexpr int kNoHttpClient = -6;
    static constexpr int kEmptyMessage = -7;
    static constexpr int kNothingToSend = -8;
    static constexpr int kNoProduct = -9;

    // The statistic "start" is the time of construction.
    CWebServiceClient();
    // Waits for a worker still running (at most its HTTP time-out).
    ~CWebServiceClient();
    CWebServiceClient(const CWebServiceClient&) = delete;
    CWebServiceClient& operator=(const CWebServiceClient&) = delete;

    void SetProduct(const std::string& name, const std::string& version);
    void SetIdleCallback(IdleCallback callback) { m_idle = callback; }
    const std::string& ProductName() const { return m_productName; }
    const std::string& ProductVersion() const { return m_productVersion; }

    // 2 no update, 3 an update, or a failure code.
    int CheckForUpdates();
    // 1 sent, or a failure code.
    int SendFeedback(const std::string& message);
    int SendStatistics();
    // 1 when the browser was asked to open the page, or a failure code.
    int OpenReferral();
    int OpenHelp(int helpNumber);
    // Opens the installer's download address (offered with a reported update).
    int OpenInstallerDownload();

    void SetStatistic(const std::string& key, const std::string& text);
    void SetStatisticNumber(const std::string& key, long long value);
    // The text of a statistic; an absent key is added with an empty text.
    std::string GetStatistic(const std::string& key);
    long long GetStatisticNumber(const std::string& key);
    const std::map<std::string, std::string>& Statistics() const { return m_statistics; }
    // Empties the report (tests; the program only ever adds to it).
    void ClearStatistics() { m_statistics.clear(); }

    // The service's addresses and agent text (the build's own unless set).
    const WebServiceConfig& Config() const { return m_config; }
    void SetConfig(const WebServiceConfig& config) { m_config = config; }

    // How long a request may take: the caller's wait for its reply (and for a
    // request still running) and the bounds of the HTTP transfer.
    struct Timing
    {
        std::chrono::milliseconds replyWait{10000};
        HttpLimits http{};
    };
    const Timing& GetTiming() const { return m_timing; }
    void SetTiming(const Timing& timing) { m_timing = timing; }

    // Makes the HTTP client of a worker; null stands for one that cannot be made.
    using HttpClientFactory = std::unique_ptr<CHttpClient> (*)(const std::string& agent,
                                                               const HttpLimits& limits);
    // Null restores the real client.
    void SetHttpClientFactory(HttpClientFactory factory);

    // Seconds since 1970; tests replace the clock (null restores it).
    using TimeSource = std::time_t (*)();
    void SetTimeSource(TimeSource source) { m_now = source != nullptr ? source : &SystemTime; }
    std::time_t Now() const { return m_now(); }

    // Workers started so far (a client without a service address starts none).
    int WorkersStarted() const { return m_workersStarted; }

  private:
    struct Exchange;
    struct Job;

    static std::time_t SystemTime() { return std::time(nullptr); }
    static void WebServiceThreadProc(std::shared_ptr<Exchange> exchange, uint64_t sequence, Job job);

    int HasProduct() const;
    std::string BuildQuery(const std::string& action) const;
    int OpenInBrowser(const std::string& address) const;
    // Waits (bounded) for a worker still running; true when none runs any more.
    bool WaitForWorker();
    // The status of the request with that number once its worker has set it, or -3
    // when the wait runs out.
    int WaitForReply(uint64_t sequence);
    // Steps common to the three service requests; the reply text when 1 is returned.
    int RunRequest(const std::string& request, std::string& reply);
    void Idle() const;

    std::string m_productName;
    std::string m_productVersion;
    std::map<std::string, std::string> m_statistics;
    IdleCallback m_idle = nullptr;
    WebServiceConfig m_config;
    Timing m_timing;
    HttpClientFactory m_factory;
    TimeSource m_now = &SystemTime;
    std::shared_ptr<Exchange> m_exchange;
    std::thread m_worker;
    int m_workersStarted = 0;
};

// A text made fit for a form value: nothing for a text longer than 2048 octets;
// otherwise line breaks become "<br>" and percent signs "__p__" (as the service
// expects), then every octet but the unreserved characters of RFC 3986 is
// percent-encoded; nothing when the result would be longer than 2048 characters.
std::string EncodeQueryText(const std::string& text);

// The one web-service client of the program.
extern CWebServiceClient theWebServiceClient;

// What start-up hands the client: the idle callback, the product "Quarrow" with its
// version text, and the statistics "pcap_version" (the capture library's version)
// and "OS" (the system's name, release and version, never the host or user name).
void HandStartupToWebServiceClient(CWebServiceClient& client, IdleCallback idle,
                                   const std::string& versionText);
