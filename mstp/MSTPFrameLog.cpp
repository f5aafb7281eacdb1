// The MS/TP frame log.
#include "mstp/MSTPFrameLog.h"

#include <cerrno>
#include <cstring>

bool CMSTPFrameLog::Open(const char* path)
{
    Close();
    m_error.clear();
    if (path == nullptr)
    {
        m_error = "no path given";
        return false;
    }
    m_file = std::fopen(path, "w");
    if (m_file == nullptr)
        m_error = std::strerror(errno);
    return m_file != nullptr;
}

void CMSTPFrameLog::Close()
{
    if (m_file != nullptr)
    {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

void CMSTPFrameLog::Received(uint8_t octet)
{
    if (m_file != nullptr)
        std::fprintf(m_file, "%02X ", octet);
}

void CMSTPFrameLog::Transmitted(const uint8_t* frame, size_t length)
{
    if (m_file == nullptr)
        return;
    std::fputs("\nTX: ", m_file);
    for (size_t i = 0; i < length; ++i)
        std::fprintf(m_file, "%02X ", frame[i]);
    std::fputs("\nRX: ", m_file);
}
