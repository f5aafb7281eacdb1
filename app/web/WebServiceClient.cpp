// CWebServiceClient: requests to the maker's web service, each on a worker thread of
// its own, numbered, so that a reply that comes too late is never taken for the
// answer to a later request.
#include "app/web/WebServiceClient.h"

#include "app/web/HttpClient.h"
#include "platform/DesktopOpen.h"
#include "platform/PacketCapture.h"
#include "platform/SystemInfo.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>

// Sends one request at a time to the configured service address and judges the reply by the status
// texts found in it. A public call builds the query on the caller's thread, RunRequest passes it
// in a Job to a worker, and the caller polls for the result while the idle callback runs. Both
// sides meet only in the Exchange, under its mutex, where the sequence number decides whether a
// result still counts. Product name and version must be set first, or requests end with
// kNoProduct.
CWebServiceClient theWebServiceClient;

namespace
{

constexpr size_t kMaxQueryText = 2048;
// Waits are cut into steps of this length so that the idle callback and the deadline get their
// turn in between.
constexpr auto kPollStep = std::chrono::milliseconds(10);

std::unique_ptr<CHttpClient> MakeHttpClient(const std::string& agent, const HttpLimits& limits)
{
    auto client = std::make_unique<CHttpClient>(agent, limits);
    // The null result is what the worker reports as kNoHttpClient.
    if (!client->IsOpen())
        return nullptr;
    return client;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement that contains `from` is not
    // replaced again. `from` must not be empty, or the loop would not end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// 1 when the reply says the service took what was sent.
int JudgePass(const std::string& reply)
{
    if (reply.empty())
        return CWebServiceClient::kEmptyReply;
    return Contains(reply, "Status: pass") ? CWebServiceClient::kDone : CWebServiceClient::kUnexpectedReply;
}

} // namespace

// What the caller and its workers share. A worker owns a reference to it, so it
// never touches the client itself, and it stores its result only while the caller
// still waits for that request's number.
struct CWebServiceClient::Exchange
{
    std::mutex mutex;
    std::condition_variable changed;
    uint64_t sequence = 0; // the request the caller waits for
    int status = 1;        // 0 while that request's worker runs
    std::string reply;
    // Kept apart from status because a worker may still run after the caller has given up on its
    // request.
    bool busy = false; // a worker runs
};

// Everything a worker needs, copied for it.
struct CWebServiceClient::Job
{
    std::string address;
    std::string body;
    std::string agent;
    HttpLimits limits;
    HttpClientFactory factory;
};

// "5%\n" becomes "5__p__<br>" and then "5__p__%3Cbr%3E". Empty text is returned for an empty input
// and for one over the limit before or after encoding.
std::string EncodeQueryText(const std::string& text)
{
    if (text.size() > kMaxQueryText)
        return {};
    const std::string substituted = ReplaceAll(ReplaceAll(text, "\n", "<br>"), "%", "__p__");
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(substituted.size());
    for (const char ch : substituted)
    {
        // Without the unsigned type, an octet above 127 could give a negative index into kHex.
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved)
        {
            encoded += ch;
        }
        else
        {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0x0F];
        }
        // The text is dropped whole, never cut: 682 blanks encode to 2046 characters and pass, 683
        // make 2049 and do not.
        if (encoded.size() > kMaxQueryText)
            return {};
    }
    return encoded;
}

CWebServiceClient::CWebServiceClient()
    : m_config(BuiltWebServiceConfig()), m_factory(&MakeHttpClient), m_exchange(std::make_shared<Exchange>())
{
    // The exit report measures the length of the run from this value.
    SetStatisticNumber("start", static_cast<long long>(SystemTime()));
}

CWebServiceClient::~CWebServiceClient()
{
    // Destroying a std::thread that is still joinable would terminate the program, so the end of
    // the client waits for its worker.
    if (m_worker.joinable())
        m_worker.join();
}

void CWebServiceClient::SetProduct(const std::string& name, const std::string& version)
{
    m_productName = name;
    m_productVersion = version;
}

void CWebServiceClient::SetHttpClientFactory(HttpClientFactory factory)
{
    // Null brings back the built-in factory, so m_factory can be called without a check.
    m_factory = factory != nullptr ? factory : &MakeHttpClient;
}

void CWebServiceClient::SetStatistic(const std::string& key, const std::string& text)
{
    m_statistics[key] = text;
}

void CWebServiceClient::SetStatisticNumber(const std::string& key, long long value)
{
    m_statistics[key] = std::to_string(value);
}

std::string CWebServiceClient::GetStatistic(const std::string& key)
{
    // The lookup creates an empty entry for an unknown key, which is why this method is not const.
    return m_statistics[key];
}

long long CWebServiceClient::GetStatisticNumber(const std::string& key)
{
    // An unset or non-numeric value reads as 0.
    return std::strtoll(GetStatistic(key).c_str(), nullptr, 10);
}

int CWebServiceClient::HasProduct() const
{
    // Callers compare with 1, because the other result is an error code and not a false value.
    return !m_productName.empty() && !m_productVersion.empty() ? 1 : kNoProduct;
}

std::string CWebServiceClient::BuildQuery(const std::string& action) const
{
    // The action must bring its own closing "&"; further parameters are appended with a leading
    // one.
    return action + "product=" + m_productName + "&productv=" + m_productVersion;
}

void CWebServiceClient::Idle() const
{
    if (m_idle != nullptr)
        m_idle();
}

// True means that no worker runs and the last thread is joined, so m_worker may take a new one.
bool CWebServiceClient::WaitForWorker()
{
    const auto deadline = std::chrono::steady_clock::now() + m_timing.replyWait;
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(m_exchange->mutex);
            if (m_exchange->changed.wait_for(lock, kPollStep, [this] { return !m_exchange->busy; }))
                break;
        }
        // The lock is released by now, so the callback does not hold up a worker that wants to
        // store its result.
        Idle();
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
    }
    // A worker clears busy as its last step, so this join is short. Assigning to a joinable thread
    // would terminate the program.
    if (m_worker.joinable())
        m_worker.join();
    return true;
}

int CWebServiceClient::WaitForReply(uint64_t sequence)
{
    const auto deadline = std::chrono::steady_clock::now() + m_timing.replyWait;
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(m_exchange->mutex);
            if (m_exchange->changed.wait_for(lock, kPollStep, [this] { return m_exchange->status != 0; }))
                return m_exchange->status;
        }
        Idle();
        if (std::chrono::steady_clock::now() >= deadline)
        {
            // Given up: whatever that worker brings later is dropped.
            std::lock_guard<std::mutex> lock(m_exchange->mutex);
            // If request 5 is given up, the number becomes 6, worker 5 no longer matches, and the
            // next request gets 7. busy stays set until that worker ends.
            if (m_exchange->sequence == sequence)
                ++m_exchange->sequence;
            return kNoReply;
        }
    }
}

int CWebServiceClient::RunRequest(const std::string& request, std::string& reply)
{
    // Without a service address nothing is sent to anyone.
    if (m_config.serviceAddress.empty())
        return kNoReply;
    // A request still running is waited for; one that outlives the wait blocks this one.
    if (!WaitForWorker())
        return kNoReply;

    uint64_t sequence = 0;
    {
        std::lock_guard<std::mutex> lock(m_exchange->mutex);
        // All four fields are set before the thread starts, so the wait cannot take the previous
        // request's status for this one's.
        sequence = ++m_exchange->sequence;
        m_exchange->status = 0;
        m_exchange->reply.clear();
        m_exchange->busy = true;
    }
    Job job{m_config.serviceAddress, request, m_config.agentText, m_timing.http, m_factory};
    try
    {
        m_worker =
            std::thread(&CWebServiceClient::WebServiceThreadProc, m_exchange, sequence, std::move(job));
    }
    catch (const std::system_error&)
    {
        // No worker will clear busy here, so it is done by hand; otherwise the next request would
        // wait in vain until its deadline.
        std::lock_guard<std::mutex> lock(m_exchange->mutex);
        m_exchange->busy = false;
        m_exchange->status = kNoReply;
        return kNoReply;
    }
    ++m_workersStarted;

    const int status = WaitForReply(sequence);
    if (status != 1)
        return status;
    // The worker stores reply and status under one lock, so a status of 1 means the reply is
    // complete. `reply` is left alone on failure.
    std::lock_guard<std::mutex> lock(m_exchange->mutex);
    reply = m_exchange->reply;
    return 1;
}

void CWebServiceClient::WebServiceThreadProc(std::shared_ptr<Exchange> exchange, uint64_t sequence, Job job)
{
    // Stands when the transfer fails, that is when Retrieve returns null.
    int status = kNoReply;
    std::string reply;
    if (std::unique_ptr<CHttpClient> client = job.factory(job.agent, job.limits))
    {
        if (const char* text = client->Retrieve(job.address.c_str(), true, job.body.data(), job.body.size()))
        {
            reply = text;
            status = 1;
        }
    }
    else
    {
        status = kNoHttpClient;
    }
    std::lock_guard<std::mutex> lock(exchange->mutex);
    if (exchange->sequence == sequence)
    {
        exchange->reply = std::move(reply);
        exchange->status = status;
    }
    // Cleared even when the result was dropped, or later requests would stay blocked.
    exchange->busy = false;
    exchange->changed.notify_all();
}

int CWebServiceClient::CheckForUpdates()
{
    if (HasProduct() != 1)
        return kNoProduct;
    std::string reply;
    const int r = RunRequest(BuildQuery("action=checkforupdates&"), reply);
    if (r != 1)
        return r;
    if (reply.empty())
        return kEmptyReply;
    // A reply that holds both texts counts as no update.
    if (Contains(reply, "Status: no update"))
        return kNoUpdate;
    if (Contains(reply, "Status: update"))
        return kUpdate;
    return kUnexpectedReply;
}

int CWebServiceClient::SendFeedback(const std::string& message)
{
    if (HasProduct() != 1)
        return kNoProduct;
    WaitForWorker();
    const std::string encoded = EncodeQueryText(message);
    // A message over the length limit ends here too, since its encoded text is empty.
    if (encoded.empty())
        return kEmptyMessage;
    std::string reply;
    const int r = RunRequest(BuildQuery("action=sendfeedback&") + "&message=" + encoded, reply);
    return r != 1 ? r : JudgePass(reply);
}

int CWebServiceClient::SendStatistics()
{
    if (HasProduct() != 1)
        return kNoProduct;
    if (m_statistics.empty())
        return kNothingToSend;
    std::string request = BuildQuery("action=stats&");
    // Keys are encoded as well: "PDU:error" is sent as "PDU%3Aerror".
    for (const auto& [key, value] : m_statistics)
        request += "&" + EncodeQueryText(key) + "=" + EncodeQueryText(value);
    std::string reply;
    const int r = RunRequest(request, reply);
    return r != 1 ? r : JudgePass(reply);
}

int CWebServiceClient::OpenInBrowser(const std::string& address) const
{
    if (address.size() < 5 || !IsHttpAddress(address))
        return kBadBrowserAddress;
    // The result only says that the address was handed to the desktop, not that a page opened.
    OpenWithDesktop(address);
    return kDone;
}

int CWebServiceClient::OpenReferral()
{
    if (HasProduct() != 1)
        return kNoProduct;
    return OpenInBrowser(m_config.serviceAddress + "?" + BuildQuery("action=referral&"));
}

int CWebServiceClient::OpenHelp(int helpNumber)
{
    if (HasProduct() != 1)
        return kNoProduct;
    return OpenInBrowser(m_config.serviceAddress + "?" + BuildQuery("action=help&") +
                         "&helpid=" + std::to_string(helpNumber));
}

int CWebServiceClient::OpenInstallerDownload()
{
    // Needs no product, as the address carries no query.
    return OpenInBrowser(m_config.installerAddress);
}

// Must run before the first request, which needs the product set here; the two statistics wait in
// the client until SendStatistics.
void HandStartupToWebServiceClient(CWebServiceClient& client, IdleCallback idle,
                                   const std::string& versionText)
{
    client.SetIdleCallback(idle);
    client.SetProduct("Quarrow", versionText);
    client.SetStatistic("pcap_version", CaptureLibraryVersion());
    client.SetStatistic("OS", OperatingSystemVersionText());
}
