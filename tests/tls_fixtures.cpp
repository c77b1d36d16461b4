// tls_fixtures.cpp — the throwaway authority (GnuTLS), the HTTPS server, the proxy.
#include "tests/tls_fixtures.h"

#include <arpa/inet.h>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

// GnuTLS returns negative codes on failure. Any such code becomes an exception naming the step
// that failed.
void Check(int rc, const char* what) {
    if (rc < 0) throw std::runtime_error(std::string(what) + ": " + gnutls_strerror(rc));
}

// Generates a new ECDSA key on the P-256 curve. The caller must free it with
// gnutls_x509_privkey_deinit.
gnutls_x509_privkey_t NewKey() {
    gnutls_x509_privkey_t key;
    Check(gnutls_x509_privkey_init(&key), "key");
    Check(gnutls_x509_privkey_generate(key, GNUTLS_PK_ECDSA, GNUTLS_CURVE_TO_BITS(GNUTLS_ECC_CURVE_SECP256R1), 0),
          "generate");
    return key;
}

// Builds an unsigned version 3 certificate valid from an hour before now until a day after. The
// subject key id comes from a SHA-1 hash of the public key, so any certificate it signs can name
// it as its authority key id.
gnutls_x509_crt_t NewCertificate(gnutls_x509_privkey_t key, const char* dn, unsigned char serial) {
    gnutls_x509_crt_t crt;
    Check(gnutls_x509_crt_init(&crt), "certificate");
    Check(gnutls_x509_crt_set_version(crt, 3), "version");
    // The serial is a single byte, so a value of 1 or 2 fits.
    Check(gnutls_x509_crt_set_serial(crt, &serial, 1), "serial");
    const char* err = nullptr;
    Check(gnutls_x509_crt_set_dn(crt, dn, &err), "dn");
    const time_t now = time(nullptr);
    Check(gnutls_x509_crt_set_activation_time(crt, now - 3600), "activation");
    Check(gnutls_x509_crt_set_expiration_time(crt, now + 86400), "expiration");
    Check(gnutls_x509_crt_set_key(crt, key), "public key");
    unsigned char id[64];
    size_t idSize = sizeof id;
    Check(gnutls_x509_crt_get_key_id(crt, GNUTLS_KEYID_USE_SHA1, id, &idSize), "key id");
    Check(gnutls_x509_crt_set_subject_key_id(crt, id, idSize), "subject key id");
    return crt;
}

std::string Pem(gnutls_x509_crt_t crt) {
    gnutls_datum_t out{};
    Check(gnutls_x509_crt_export2(crt, GNUTLS_X509_FMT_PEM, &out), "export");
    std::string s(reinterpret_cast<const char*>(out.data), out.size);
    gnutls_free(out.data);
    return s;
}

void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

}  // namespace

TestCertificates::TestCertificates(const std::vector<std::string>& names, const std::vector<std::string>& addresses) {
    // mkdtemp replaces the X's with a unique name and creates the folder. The trailing slash lets
    // the file names be appended directly.
    char tmpl[] = "/tmp/mrd-tls-XXXXXX";
    folder = std::string(mkdtemp(tmpl)) + "/";
    authority = folder + "authority.pem";
    certificate = folder + "server.pem";
    key = folder + "server-key.pem";

    gnutls_x509_privkey_t caKey = NewKey();
    gnutls_x509_crt_t ca = NewCertificate(caKey, "CN=Mr Dangleton test authority,O=Tests", 1);
    // Marks the authority as a CA with no path-length limit (-1), lets it sign certificates and
    // revocation lists, and then signs it with its own key.
    Check(gnutls_x509_crt_set_basic_constraints(ca, 1, -1), "constraints");
    Check(gnutls_x509_crt_set_key_usage(ca, GNUTLS_KEY_KEY_CERT_SIGN | GNUTLS_KEY_CRL_SIGN), "usage");
    Check(gnutls_x509_crt_sign2(ca, ca, caKey, GNUTLS_DIG_SHA256, 0), "sign authority");

    gnutls_x509_privkey_t serverKey = NewKey();
    gnutls_x509_crt_t crt = NewCertificate(serverKey, "CN=Mr Dangleton test server", 2);
    // The server certificate is not a CA. Its key is used for digital signatures, and it is
    // limited to the TLS web-server purpose.
    Check(gnutls_x509_crt_set_basic_constraints(crt, 0, -1), "constraints");
    Check(gnutls_x509_crt_set_key_usage(crt, GNUTLS_KEY_DIGITAL_SIGNATURE), "usage");
    Check(gnutls_x509_crt_set_key_purpose_oid(crt, GNUTLS_KP_TLS_WWW_SERVER, 0), "purpose");
    // Each host name is appended as a DNS alternative name, so all given names are kept.
    for (const std::string& n : names)
        Check(gnutls_x509_crt_set_subject_alt_name(crt, GNUTLS_SAN_DNSNAME, n.data(), unsigned(n.size()),
                                                   GNUTLS_FSAN_APPEND),
              "name");
    for (const std::string& a : addresses) {
        unsigned char raw[16];
        // Each address is tried as IPv4 first and then as IPv6, giving 4 or 16 raw bytes. Text
        // that is neither throws.
        const bool v4 = inet_pton(AF_INET, a.c_str(), raw) == 1;
        if (!v4 && inet_pton(AF_INET6, a.c_str(), raw) != 1) throw std::runtime_error("address " + a);
        Check(gnutls_x509_crt_set_subject_alt_name(crt, GNUTLS_SAN_IPADDRESS, raw, v4 ? 4 : 16, GNUTLS_FSAN_APPEND),
              "address");
    }
    unsigned char id[64];
    size_t idSize = sizeof id;
    // Copies the authority's subject key id into the server certificate as its authority key id,
    // which links the two in the chain.
    Check(gnutls_x509_crt_get_subject_key_id(ca, id, &idSize, nullptr), "authority key id");
    Check(gnutls_x509_crt_set_authority_key_id(crt, id, idSize), "authority key id");
    Check(gnutls_x509_crt_sign2(crt, ca, caKey, GNUTLS_DIG_SHA256, 0), "sign server");

    gnutls_datum_t keyPem{};
    // The server key is written unencrypted as PKCS#8 PEM, so the in-process server and socat can
    // both load it without a password.
    Check(gnutls_x509_privkey_export2_pkcs8(serverKey, GNUTLS_X509_FMT_PEM, nullptr, GNUTLS_PKCS_PLAIN, &keyPem),
          "export key");
    WriteFile(key, std::string(reinterpret_cast<const char*>(keyPem.data), keyPem.size));
    gnutls_free(keyPem.data);
    WriteFile(authority, Pem(ca));
    WriteFile(certificate, Pem(crt));
    // All GnuTLS objects are freed only after their PEM files have been written.
    gnutls_x509_crt_deinit(crt);
    gnutls_x509_crt_deinit(ca);
    gnutls_x509_privkey_deinit(serverKey);
    gnutls_x509_privkey_deinit(caKey);
}

TestCertificates::~TestCertificates() {
    std::error_code ec;
    // The error_code overload is used, so a failed removal is ignored instead of throwing from the
    // destructor.
    std::filesystem::remove_all(folder, ec);
}

TlsFakeServer::TlsFakeServer(const TestCertificates& certs, std::function<std::string(const std::string&)> answer)
    : certFile_(certs.certificate), keyFile_(certs.key), answer_(std::move(answer)) {
    // Binding to loopback with port 0 lets the system choose a free port, and getsockname reads it
    // back into port.
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener_, 16) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        throw std::runtime_error("no loopback listener");
    port = ntohs(a.sin_port);
    // The server thread starts last, once the listener and port are ready.
    thread_ = std::thread([this] { Run(); });
}

TlsFakeServer::~TlsFakeServer() {
    // Run checks stop_ between polls of at most 20 ms, so the join waits for the current
    // connection, if any, and one poll at most.
    stop_ = true;
    thread_.join();
    close(listener_);
}

std::vector<std::string> TlsFakeServer::Requests() {
    std::lock_guard<std::mutex> g(lock_);
    return requests_;
}

void TlsFakeServer::Run() {
    gnutls_certificate_credentials_t cred;
    // One set of credentials, holding the server certificate and key, is shared by every
    // connection.
    gnutls_certificate_allocate_credentials(&cred);
    if (gnutls_certificate_set_x509_key_file(cred, certFile_.c_str(), keyFile_.c_str(), GNUTLS_X509_FMT_PEM) < 0)
        throw std::runtime_error("server certificate");
    while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        // The short poll timeout lets the loop notice stop_ even when no client connects.
        if (poll(&p, 1, 20) <= 0) continue;
        const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        gnutls_session_t s;
        gnutls_init(&s, GNUTLS_SERVER | GNUTLS_NO_SIGNAL);
        gnutls_set_default_priority(s);
        gnutls_credentials_set(s, GNUTLS_CRD_CERTIFICATE, cred);
        gnutls_transport_set_int(s, fd);
        gnutls_handshake_set_timeout(s, 5000);
        gnutls_record_set_timeout(s, 5000);
        int rc;
        // Non-fatal handshake errors are retried. A fatal error adds to failedHandshakes_ and the
        // connection is closed unread.
        do rc = gnutls_handshake(s);
        while (rc < 0 && !gnutls_error_is_fatal(rc));
        std::string request;
        if (rc < 0) {
            ++failedHandshakes_;
        } else {
            char buf[4096];
            // Reads records until the buffered bytes end in CR LF, joining a request split across
            // records. The loop ends early when the peer closes or an error occurs.
            while (request.size() < 2 || request.compare(request.size() - 2, 2, "\r\n") != 0) {
                const ssize_t n = gnutls_record_recv(s, buf, sizeof buf);
                if (n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED) continue;
                if (n <= 0) break;
                request.append(buf, size_t(n));
            }
            // The request is stored under the lock because Requests() copies the list from the
            // test thread.
            if (!request.empty()) {
                {
                    std::lock_guard<std::mutex> g(lock_);
                    requests_.push_back(request);
                }
                const std::string reply = answer_(request);
                // Sends the reply in pieces until all of it is out, retrying on AGAIN or
                // INTERRUPTED and stopping on any other error.
                for (size_t done = 0; done < reply.size();) {
                    const ssize_t n = gnutls_record_send(s, reply.data() + done, reply.size() - done);
                    if (n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED) continue;
                    if (n <= 0) break;
                    done += size_t(n);
                }
                // Shutting only the write side marks the end of the reply before the session and
                // socket are closed.
                gnutls_bye(s, GNUTLS_SHUT_WR);
            }
        }
        gnutls_deinit(s);
        close(fd);
    }
    gnutls_certificate_free_credentials(cred);
}

TlsProxyProcess::~TlsProxyProcess() { Stop(); }

bool TlsProxyProcess::Start(const TestCertificates& certs, int backendPort) {
    // Up to five attempts, each with a newly probed port. A non-zero pid after a successful start
    // ends the loop.
    for (int attempt = 0; attempt < 5 && pid == 0; ++attempt) {
        // A port that was free a moment ago.
        const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // Binding to port 0 and reading the address back yields a free port. The probe is closed
        // so socat can bind it, but the port may be taken in between, which is why Start retries.
        bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a);
        getsockname(probe, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        close(probe);
        // socat listens with TLS on that loopback port using the server certificate and key, forks
        // a child per connection, requests no client certificate (verify=0), and forwards plain
        // TCP to the backend.
        const std::string listen = "OPENSSL-LISTEN:" + std::to_string(port) +
                                   ",bind=127.0.0.1,reuseaddr,fork,verify=0,cert=" + certs.certificate +
                                   ",key=" + certs.key;
        const std::string target = "TCP:127.0.0.1:" + std::to_string(backendPort);
        const pid_t child = fork();
        if (child < 0) return false;
        if (child == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);  // no proxy outlives a killed test
            execlp("socat", "socat", listen.c_str(), target.c_str(), static_cast<char*>(nullptr));
            // Reached only if exec fails. _exit leaves without running the test process's cleanup
            // in the child.
            _exit(127);
        }
        pid = child;
        // Up when it takes a connection.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        bool up = false;
        while (!up && std::chrono::steady_clock::now() < until) {
            int status = 0;
            // If the child has already exited, socat failed to start. The child is reaped, pid is
            // cleared, and this attempt ends.
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = 0;
                break;
            }
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            // a still holds the probed port, so a successful connect shows socat is listening.
            // Tries are 20 ms apart for up to 5 seconds.
            up = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            close(fd);
            if (!up) usleep(20000);
        }
        if (up) return true;
        Stop();
    }
    return false;
}

void TlsProxyProcess::Stop() {
    if (pid == 0) return;
    // SIGTERM followed by a blocking wait reaps the child. Clearing pid makes later Stop calls,
    // including the destructor's, return at once.
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = 0;
}
