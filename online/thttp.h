// thttp.h — Thttp, the minimal HTTP/1.0 client of the online score service.
//
// One object per request: Open, one Get or Post, Close. The request goes out
// in one piece and the whole reply comes back as text, status line and
// headers included, with CR bytes dropped and lines joined by LF. Every wait
// is bounded: connecting gives up after ThttpConnectTimeoutMs, the whole
// reply must arrive within ThttpReadTimeoutMs and may not exceed
// ThttpReplyCap bytes. Depends on the platform's sockets only.
#pragma once

#include <string>
#include <vector>

// The HTTP client's time-outs and reply cap.
struct ThttpState {
    int ThttpConnectTimeoutMs = 3000;  // 3000
    int ThttpReadTimeoutMs = 10000;    // 10000: for the whole reply
    int ThttpReplyCap = 1 << 20;       // 1 MB
};
extern ThttpState HttpLimits;

struct Thttp {
    int sock = 0;                        // the connection (0: none)
    std::string host;                    // as given to Open; sent in the Host header
    std::string agent = "KestrelThttp/1.0";
    int autoClose = 0;                   // non-zero: Get and Post close after the reply
    bool failed = false;                 // the last request failed: no reply, or one cut off

    // Connects to host, "host:port" or "[v6 address]:port" (port 80 when none
    // is given). 1 when connected, 0 otherwise (the fields stay as they were).
    int Open(const std::string& host, int autoClose);
    // The whole reply to "GET /" + path; empty (and failed set) when there is
    // no connection, or the reply was cut off, too slow or too large.
    std::string Get(const std::string& path);
    // A form post of names[i]=values[i]; refused (empty, failed) when there
    // are fewer values than names.
    std::string Post(const std::string& path, const std::vector<std::string>& names,
                     const std::vector<std::string>& values);
    void Close();

    // Letters, digits and "+-._" stay; every other character becomes %XX.
    static std::string UrlEncode(const std::string& text);
    // %XX with two hex digits becomes that character; everything else is copied.
    static std::string UrlDecode(const std::string& text);

    ~Thttp() { Close(); }

private:
    std::string Exchange(const std::string& request);
};

// Splits "host", "host:port" or "[v6]:port" (port 80 when none). False when
// the port is not a number from 1 to 65535 or the host is empty.
bool SplitHostPort(const std::string& text, std::string& host, int& port);
