#pragma once

// Plain HTTP/1.1 over a loopback connection for the MCP benchmarks: one request, its whole
// answer (until the server closes, or five silent seconds).
#include <juce_core/juce_core.h>

#include <poll.h>
#include <sys/socket.h>

#include <string>

namespace mcpbench
{
    inline std::string roundTrip (int port, const std::string& request)
    {
        juce::StreamingSocket s;
        if (! s.connect ("127.0.0.1", port, 2000))
            return {};
        s.write (request.data(), (int) request.size());
        std::string out;
        char buffer[16384];
        for (;;)
        {
            pollfd p { s.getRawSocketHandle(), POLLIN, 0 };
            if (::poll (&p, 1, 5000) <= 0)
                break;
            auto got = ::recv (s.getRawSocketHandle(), buffer, sizeof (buffer), 0);
            if (got <= 0)
                break;
            out.append (buffer, (size_t) got);
        }
        return out;
    }

    inline std::string post (const std::string& target, const std::string& body, const std::string& headers)
    {
        return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "Content-Length: "
               + std::to_string (body.size()) + "\r\n\r\n" + body;
    }

    inline std::string bodyOf (const std::string& raw)
    {
        auto at = raw.find ("\r\n\r\n");
        return at == std::string::npos ? std::string() : raw.substr (at + 4);
    }
}
