// tls_fixtures.h — TLS for the online tests: a throwaway certificate
// authority and a server certificate it signs, a scripted HTTPS server in a
// thread on the loopback interface, and a TLS-terminating proxy (socat) in
// front of a plain server.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// An authority made for one test, and a server certificate it signed for
// the given host names and IP addresses. The PEM files live in folder.
struct TestCertificates {
    TestCertificates(const std::vector<std::string>& names, const std::vector<std::string>& addresses);
    ~TestCertificates();
    std::string folder;      // ends in '/'
    std::string authority;   // the authority's certificate (PEM file)
    std::string certificate; // the server's certificate (PEM file)
    std::string key;         // the server's private key (PEM file)
};

// Answers every connection over TLS with answer(request bytes), the request
// read up to its closing CR LF; counts the handshakes that failed.
struct TlsFakeServer {
    TlsFakeServer(const TestCertificates& certs, std::function<std::string(const std::string&)> answer);
    ~TlsFakeServer();
    std::string Address(const std::string& host = "127.0.0.1") const {
        return "https://" + host + ":" + std::to_string(port);
    }
    std::vector<std::string> Requests();
    int FailedHandshakes() const { return failedHandshakes_; }
    int port = 0;

private:
    void Run();
    std::string certFile_, keyFile_;
    std::function<std::string(const std::string&)> answer_;
    std::mutex lock_;
    std::vector<std::string> requests_;
    std::atomic<int> failedHandshakes_{0};
    std::atomic<bool> stop_{false};
    int listener_ = -1;
    std::thread thread_;
};

// socat terminating TLS on a free loopback port and passing the plain
// stream on to 127.0.0.1:backendPort.
struct TlsProxyProcess {
    ~TlsProxyProcess();
    // Starts it; false when it did not come up.
    bool Start(const TestCertificates& certs, int backendPort);
    void Stop();
    int port = 0;
    int pid = 0;
};
