// A scripted MS/TP master for bus tests: answers polls, sends what its
// script holds when it gets the token, answers data requests at once and
// passes the token to a fixed next station. It times how long the line stays
// silent after each token it passes, as a master judges whether the next
// station took the token, and how long it took itself to answer each token it got.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include <poll.h>

#include "MSTPTestSupport.h"
#include "mstp/MSTPFrame.h"

namespace mstptest
{

struct ScriptItem
{
    Bytes raw;            // written as is (a frame, a bad frame or a cut-off one)
    int pauseAfterMs = 0; // silence after the raw octets
    bool expectsReply = false;
};

class ScriptedMaster
{
  public:
    ScriptedMaster(uint8_t station, uint8_t nextStation) : m_station(station), m_next(nextStation) {}

    // Octets seen on the line from the other stations; what this master
    // answers goes to write (it may sleep for a scripted pause). `emptyAt`, where
    // the caller knows it, is the last moment the line was seen with nothing
    // waiting: these octets came after it, and an answer to a token among them is
    // timed from it.
    void OnOctets(const uint8_t* data, size_t n, const std::function<void(const Bytes&)>& write,
                  std::optional<std::chrono::steady_clock::time_point> emptyAt = std::nullopt)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_tokenPassed)
                m_replies.push_back(MsSince(*m_tokenPassed));
            m_tokenPassed.reset();
            m_emptyAt = emptyAt;
        }
        m_reader.Add(data, n);
        while (auto frame = m_reader.Next())
            OnFrame(*frame, write);
    }

    // Answers data frames to this station or to all in place of the echo: the
    // result is the reply to a request expecting one (none when empty), or is
    // sent with the next token for data expecting none (to the sender, or to all
    // when the data went to all).
    using Answerer = std::function<Bytes(const LineFrame&)>;
    void SetAnswerer(Answerer answerer)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answerer = std::move(answerer);
    }

    void Queue(ScriptItem item)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_script.push_back(std::move(item));
    }
    size_t Pending()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_script.size() + (m_awaitingReply ? 1 : 0);
    }
    // While held, a token this master gets stays here: the line is kept in
    // use by a frame to another station every 100 ms, so that the other
    // masters see traffic and never take the token as lost. Released, the
    // token is passed on.
    void HoldToken(bool hold)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holdToken = hold;
    }
    // Holds the token (as HoldToken(true)) from the moment this master answered a
    // frame for which `when` is true, so that whatever the other master sends next
    // waits for a token that does not come.
    void HoldTokenAfterAnswering(std::function<bool(const LineFrame&)> when)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holdAfter = std::move(when);
    }
    bool HoldsToken()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_holding.has_value();
    }
    // Called between reads of the line.
    void Tick(const std::function<void(const Bytes&)>& write)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_holding)
            return;
        if (!m_holdToken)
        {
            m_holding.reset();
            PassToken(write);
        }
        else if (MsSince(*m_holding) >= 100)
        {
            write(MakeFrame(FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY, kElsewhere, m_station, {0x01, 0x00}));
            m_holding = Clock::now();
        }
    }

    std::vector<LineFrame> Received()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }
    int Tokens()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_tokens;
    }
    // The longest this master took to answer a token it got (its first frame after
    // the token, timed from the last moment the line was seen empty before the token
    // was read), in milliseconds; tokens it held on purpose do not count, nor tokens
    // read from a caller that did not say when the line was empty.
    double LongestTokenAnswerMs()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_longestTokenAnswer;
    }
    // How many of the tokens this master got (timed as above) it answered only after
    // `ms` or longer.
    int TokenAnswersAtLeast(double ms)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<int>(std::count_if(m_tokenAnswers.begin(), m_tokenAnswers.end(),
                                              [ms](double answer) { return answer >= ms; }));
    }

    // The next station's answers to the tokens passed to it: how many came,
    // how many came later than the window (a token still unanswered past it
    // counts), the longest silence after a token and the longest time between
    // two tokens this master got, in milliseconds.
    struct TokenReplies
    {
        int answered = 0;
        int late = 0;
        double longestMs = 0;
        double longestRoundMs = 0;
    };
    TokenReplies Replies(double windowMs)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        TokenReplies r;
        r.longestRoundMs = m_longestRound;
        std::vector<double> silences = m_replies;
        r.answered = static_cast<int>(silences.size());
        if (m_tokenPassed)
            silences.push_back(MsSince(*m_tokenPassed));
        for (const double ms : silences)
        {
            r.late += ms > windowMs ? 1 : 0;
            r.longestMs = std::max(r.longestMs, ms);
        }
        return r;
    }

  private:
    void OnFrame(const LineFrame& f, const std::function<void(const Bytes&)>& write)
    {
        if (f.destination != m_station && f.destination != kMSTPBroadcast)
            return;
        std::unique_lock<std::mutex> lock(m_mutex);
        if (f.type != FRAME_TYPE_TOKEN && f.type != FRAME_TYPE_POLL_FOR_MASTER)
            m_received.push_back(f);
        if (!f.headerOk || !f.dataOk)
            return;
        switch (f.type)
        {
        case FRAME_TYPE_POLL_FOR_MASTER:
            if (f.destination == m_station)
                write(MakeFrame(FRAME_TYPE_REPLY_TO_POLL_FOR_MASTER, f.source, m_station));
            break;
        case FRAME_TYPE_TOKEN:
            if (f.destination != m_station)
                break;
            ++m_tokens;
            if (m_lastToken)
                m_longestRound = std::max(m_longestRound, MsSince(*m_lastToken));
            m_lastToken = Clock::now();
            if (m_holdToken)
            {
                m_holding = Clock::now();
                break;
            }
            if (m_emptyAt)
            {
                const double answerMs = MsSince(*m_emptyAt);
                m_longestTokenAnswer = std::max(m_longestTokenAnswer, answerMs);
                m_tokenAnswers.push_back(answerMs);
            }
            if (m_script.empty())
            {
                PassToken(write);
                break;
            }
            {
                ScriptItem item = m_script.front();
                m_script.pop_front();
                lock.unlock();
                write(item.raw);
                if (item.pauseAfterMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(item.pauseAfterMs));
                lock.lock();
                if (item.expectsReply)
                    m_awaitingReply = true;
                else
                    PassToken(write);
            }
            break;
        case FRAME_TYPE_BACNET_DATA_EXPECTING_REPLY:
            if (f.destination == m_station)
            {
                Bytes reply = f.data;
                if (m_answerer)
                    reply = m_answerer(f);
                else
                    reply.push_back(0xEE);
                if (!reply.empty())
                    write(MakeFrame(FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY, f.source, m_station, reply));
                if (m_holdAfter && m_holdAfter(f))
                {
                    m_holdToken = true;
                    m_holdAfter = nullptr;
                }
            }
            break;
        case FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY:
            if (m_answerer)
                if (const Bytes answer = m_answerer(f); !answer.empty())
                    m_script.push_back({MakeFrame(FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY,
                                                  f.destination == m_station ? f.source : kMSTPBroadcast,
                                                  m_station, answer)});
            [[fallthrough]];
        case FRAME_TYPE_REPLY_POSTPONED:
            if (m_awaitingReply && f.destination == m_station)
            {
                m_awaitingReply = false;
                PassToken(write);
            }
            break;
        default:
            break;
        }
    }

    using Clock = std::chrono::steady_clock;
    static double MsSince(Clock::time_point t)
    {
        return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
    }

    // Under m_mutex.
    void PassToken(const std::function<void(const Bytes&)>& write)
    {
        write(MakeFrame(FRAME_TYPE_TOKEN, m_next, m_station));
        m_tokenPassed = Clock::now();
    }

    static constexpr uint8_t kElsewhere = 100; // a station no test puts on the line

    uint8_t m_station;
    uint8_t m_next;
    bool m_holdToken = false;
    std::function<bool(const LineFrame&)> m_holdAfter;
    std::optional<Clock::time_point> m_holding; // the token is held: the last frame written meanwhile
    FrameReader m_reader;
    std::mutex m_mutex;
    std::deque<ScriptItem> m_script;
    std::vector<LineFrame> m_received;
    int m_tokens = 0;
    bool m_awaitingReply = false;
    Answerer m_answerer;
    std::optional<Clock::time_point> m_tokenPassed;
    std::vector<double> m_replies; // silence after each answered token, ms
    std::optional<Clock::time_point> m_lastToken;
    double m_longestRound = 0;
    std::optional<Clock::time_point> m_emptyAt; // see OnOctets
    double m_longestTokenAnswer = 0;
    std::vector<double> m_tokenAnswers; // the time to answer each token timed, ms
};

// Serves the master on the test's end of a pseudo-terminal pair until stop is set:
// what the other end writes goes to the master, its answers back on the line.
inline void ServeOnPty(const PtyPair& pty, ScriptedMaster& master, const std::atomic<bool>& stop)
{
    auto write = [&pty](const Bytes& out) { pty.Write(out); };
    // The last moment nothing was waiting: after a poll that found nothing, or a read
    // that took everything.
    auto emptyAt = std::chrono::steady_clock::now();
    while (!stop)
    {
        pollfd pfd{pty.master, POLLIN, 0};
        if (::poll(&pfd, 1, 5) > 0 && (pfd.revents & POLLIN))
        {
            const Bytes in = pty.ReadAvailable();
            const auto readAt = std::chrono::steady_clock::now();
            master.OnOctets(in.data(), in.size(), write, emptyAt);
            emptyAt = readAt;
        }
        else
            emptyAt = std::chrono::steady_clock::now();
        master.Tick(write);
    }
}

} // namespace mstptest
