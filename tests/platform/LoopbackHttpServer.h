// A small HTTP/1.1 service on 127.0.0.1 for tests: it takes each request on a
// thread of its own, records it, and answers from a script: a body after a delay,
// nothing at all (a silent service), or a body larger than any client should take.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httptest
{

// Runs a scripted HTTP peer inside the test process. The test queues replies; an acceptor thread
// hands each connection to a worker thread, which reads one request, records it, takes the next
// reply from the queue and closes the connection. Queue, records and worker list share one mutex,
// while the stop flag, finished count and last-reply time are atomics. Waits are cut into short
// slices so that the destructor's stop flag is noticed soon. The form helpers decode recorded
// bodies, and the proxy guard keeps the client's requests on loopback.
struct Reply
{
    std::string body;
    int delayMs = 0;     // before the answer
    bool silent = false; // never answers; holds the connection until the client leaves
    int status = 200;
};

// One request as read from the socket. The body can be shorter than its Content-Length when the
// client left or paused too long, since it is recorded all the same.
struct Request
{
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
};

// Decodes a form value: "+" is a blank, "%XX" an octet.
inline std::string FormDecode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // Both digits are checked before conversion, so std::stoi cannot throw here; a broken
        // escape such as "%4" or "%zz" is copied as it stands.
        if (text[i] == '+')
            out += ' ';
        else if (text[i] == '%' && i + 2 < text.size() &&
                 std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                 std::isxdigit(static_cast<unsigned char>(text[i + 2])))
        {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            // Skips the two digits, so a decoded character is not decoded again: "a%2Bb+c" gives
            // "a+b c".
            i += 2;
        }
        else
            out += text[i];
    }
    return out;
}

// The decoded fields of a form body, in their order.
inline std::vector<std::pair<std::string, std::string>> FormFields(const std::string& body)
{
    std::vector<std::pair<std::string, std::string>> fields;
    size_t start = 0;
    // With "a=1&b=2" the passes start at 0 and 4, then start becomes 8, past the size of 7, and
    // the loop ends. An empty body makes one pass, whose empty pair is dropped.
    while (start <= body.size())
    {
        size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        const std::string pair = body.substr(start, end - start);
        // Splitting comes before decoding, so an escaped "&" or "=" stays inside its field. The
        // first "=" divides: "a=b=c" is "a" with "b=c", and a field without one gets an empty
        // value.
        const size_t eq = pair.find('=');
        if (!pair.empty())
            fields.emplace_back(FormDecode(pair.substr(0, eq)),
                                eq == std::string::npos ? std::string() : FormDecode(pair.substr(eq + 1)));
        start = end + 1;
    }
    return fields;
}

// The proxy variables would send loopback requests elsewhere: none while a test runs.
class NoProxy
{
  public:
    NoProxy()
    {
        for (const char* name :
             {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            if (const char* value = std::getenv(name))
            {
                // Copied before unsetenv, because the pointer from getenv may not outlive the
                // variable.
                m_saved.emplace_back(name, value);
                unsetenv(name);
            }
    }
    ~NoProxy()
    {
        // Restores just the variables that were set at construction; the others are left as they
        // are by then.
        for (const auto& [name, value] : m_saved)
            setenv(name.c_str(), value.c_str(), 1);
    }

  private:
    std::vector<std::pair<std::string, std::string>> m_saved;
};

class LoopbackHttpServer
{
  public:
    // Binds to port 0, so the system picks a free port and getsockname reads it back. If a step
    // fails, the port stays 0 and no thread starts, which Ok() reports.
    LoopbackHttpServer()
    {
        m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            listen(m_listen, 16) != 0 || getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
        m_acceptor = std::thread([this] { AcceptLoop(); });
    }

    ~LoopbackHttpServer()
    {
        // The order matters: once the acceptor is joined no worker can be added, and the listening
        // socket is closed after its last user has ended.
        m_stop = true;
        if (m_acceptor.joinable())
            m_acceptor.join();
        // The workers are joined outside the lock, because Serve takes the same mutex to record
        // its request and would otherwise deadlock with this thread.
        std::vector<std::thread> workers;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            workers.swap(m_workers);
        }
        for (std::thread& t : workers)
            t.join();
        if (m_listen >= 0)
            close(m_listen);
    }

    bool Ok() const { return m_port != 0; }
    uint16_t Port() const { return m_port; }
    std::string Address(const std::string& path = "/script/mcp/") const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

    // Replies in the order the requests come; without one, 404 "no scripted reply".
    void Push(const Reply& reply)
    {
        // A reply must be queued before its request has been fully read, or that request gets the
        // 404.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_script.push_back(reply);
    }

    std::vector<Request> Requests() const
    {
        // Returns a copy, so the caller can walk through it while workers go on recording.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    size_t RequestCount() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests.size();
    }
    // Connections that have ended (answered, or left by the client).
    size_t Finished() const { return m_finished.load(); }
    // When the last reply began to go out (the clock's epoch until one has).
    std::chrono::steady_clock::time_point LastReplySentAt() const
    {
        return std::chrono::steady_clock::time_point(
            std::chrono::steady_clock::duration(m_lastReplyAt.load()));
    }

  private:
    void AcceptLoop()
    {
        while (!m_stop)
        {
            // The 20 ms limit lets the loop look at m_stop again when no client connects.
            pollfd p{m_listen, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_workers.emplace_back([this, fd] { Serve(fd); });
        }
    }

    // Waits for the socket to become readable or the client to leave; false on stop.
    bool WaitReadable(int fd, int ms) const
    {
        // Running out of time also gives false. A closed connection counts as readable, and the
        // recv that follows then reports the end.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!m_stop && std::chrono::steady_clock::now() < deadline)
        {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 20) > 0)
                return true;
        }
        return false;
    }

    void Serve(int fd)
    {
        std::string data;
        char buffer[4096];
        size_t headerEnd = std::string::npos;
        while (headerEnd == std::string::npos && WaitReadable(fd, 5000))
        {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            data.append(buffer, static_cast<size_t>(n));
            // Searches all the data so far, since the blank line that ends the head may be split
            // between two reads.
            headerEnd = data.find("\r\n\r\n");
        }
        // A client that leaves or stalls before completing its head is not recorded and uses up no
        // reply, but it still counts as finished.
        if (headerEnd == std::string::npos)
            return Done(fd);
        Request request;
        ParseHead(data.substr(0, headerEnd), request);
        const size_t length =
            request.headers.count("content-length") ? std::stoul(request.headers["content-length"]) : 0;
        // The last read may have brought part of the body along; the 4 skips the "\r\n\r\n"
        // itself.
        request.body = data.substr(headerEnd + 4);
        while (request.body.size() < length && WaitReadable(fd, 5000))
        {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.body.append(buffer, static_cast<size_t>(n));
        }
        Reply reply;
        {
            // Recording and taking the reply happen under one lock, so the nth recorded request
            // gets the nth reply even with parallel connections. Both come before the delay, so a
            // test can see the request while its answer is pending.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(request);
            if (m_script.empty())
                reply = Reply{"no scripted reply", 0, false, 404};
            else
            {
                reply = m_script.front();
                m_script.pop_front();
            }
        }
        if (reply.silent)
        {
            // Holds the connection until the client gives up (or the test ends).
            while (!m_stop)
            {
                pollfd p{fd, POLLIN, 0};
                // Bytes the client still sends are read and dropped; a result of 0 or less means
                // it has left.
                if (poll(&p, 1, 20) > 0 && recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) <= 0)
                    break;
            }
            return Done(fd);
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(reply.delayMs);
        // Sleeps in 5 ms steps so that a long delay does not hold up the destructor; on stop the
        // reply goes out without further waiting.
        while (!m_stop && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const std::string head =
            "HTTP/1.1 " + std::to_string(reply.status) +
            " Scripted\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(reply.body.size()) +
            "\r\nConnection: close\r\n\r\n";
        const std::string out = head + reply.body;
        m_lastReplyAt = std::chrono::steady_clock::now().time_since_epoch().count();
        size_t sent = 0;
        while (sent < out.size())
        {
            // send may take just part of a large body, hence the loop. MSG_NOSIGNAL turns a client
            // that hung up into an error return instead of a SIGPIPE that would end the test
            // process.
            const ssize_t n = send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<size_t>(n);
        }
        Done(fd);
    }

    void Done(int fd)
    {
        shutdown(fd, SHUT_RDWR);
        close(fd);
        // Counted last, so a test that sees the new count knows the socket is already closed.
        ++m_finished;
    }

    static void ParseHead(const std::string& head, Request& request)
    {
        size_t start = 0;
        bool first = true;
        while (start < head.size())
        {
            size_t end = head.find("\r\n", start);
            // The head comes without its closing blank line, so the last header has no "\r\n" and
            // runs to the end.
            if (end == std::string::npos)
                end = head.size();
            const std::string line = head.substr(start, end - start);
            if (first)
            {
                // For "GET /x HTTP/1.1" the blanks are at 3 and 6, giving method "GET" and path
                // "/x" (two characters from 4).
                const size_t a = line.find(' ');
                const size_t b = line.find(' ', a + 1);
                request.method = line.substr(0, a);
                request.path = line.substr(a + 1, b - a - 1);
                first = false;
            }
            else if (const size_t colon = line.find(':'); colon != std::string::npos)
            {
                std::string name = line.substr(0, colon);
                std::transform(name.begin(), name.end(), name.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                std::string value = line.substr(colon + 1);
                value.erase(0, value.find_first_not_of(' '));
                // A repeated header keeps its last value.
                request.headers[name] = value;
            }
            start = end + 2;
        }
    }

    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<size_t> m_finished{0};
    std::atomic<std::chrono::steady_clock::rep> m_lastReplyAt{0};
    std::thread m_acceptor;
    // Guards m_workers, m_script and m_requests; mutable so that the const getters can lock it.
    mutable std::mutex m_mutex;
    std::vector<std::thread> m_workers;
    std::deque<Reply> m_script;
    std::vector<Request> m_requests;
};

} // namespace httptest
