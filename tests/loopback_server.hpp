#pragma once

#include <httplib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace meme::testing_support {

// A cpp-httplib server on 127.0.0.1 with a free port, listening for the test's life. Remembers
// the Range header of every request it answered.
class loopback_server {
public:
  loopback_server() {
    m_port = m_server.bind_to_any_port("127.0.0.1");
    // Clients that keep connections for later (WinHTTP does) must not hold up stop().
    m_server.set_keep_alive_timeout(1);
    m_server.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &) {
      std::lock_guard lock(m_mutex);
      m_ranges.push_back(req.has_header("Range") ? req.get_header_value("Range") : "");
      return httplib::Server::HandlerResponse::Unhandled;
    });
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    // stop() before the loop runs would be lost and leave the loop running for ever.
    while (!m_server.is_running())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~loopback_server() {
    m_server.stop();
    m_thread.join();
  }

  httplib::Server &operator*() { return m_server; }
  httplib::Server *operator->() { return &m_server; }

  [[nodiscard]] std::string base_url() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
  }
  [[nodiscard]] std::string url(const std::string &path) const { return base_url() + path; }

  // The Range header of each request so far, "" where there was none.
  [[nodiscard]] std::vector<std::string> ranges() const {
    std::lock_guard lock(m_mutex);
    return m_ranges;
  }

private:
  httplib::Server m_server;
  int m_port = 0;
  std::thread m_thread;
  mutable std::mutex m_mutex;
  std::vector<std::string> m_ranges;
};

// httplib answers every ranged request itself; this makes one answer ignore the range.
inline void ignore_range(const httplib::Request &req) {
  const_cast<httplib::Request &>(req).ranges.clear();
}

// A listening socket on 127.0.0.1 with a free port. httplib's headers bring the system's
// sockets (BSD or Winsock) and start Winsock where there is one.
class loopback_socket {
public:
  explicit loopback_socket(bool listening) {
    m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address);
    if (listening)
      ::listen(m_socket, 8);
    socklen_t length = sizeof address;
    ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length);
    m_port = ntohs(address.sin_port);
  }
  ~loopback_socket() { httplib::detail::close_socket(m_socket); }
  loopback_socket(const loopback_socket &) = delete;
  loopback_socket &operator=(const loopback_socket &) = delete;

  [[nodiscard]] std::string base_url() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
  }

private:
  socket_t m_socket;
  int m_port = 0;
};

// A port that takes connections (the system completes them) but whose server never reads or
// answers: a server that hangs.
class silent_server : public loopback_socket {
public:
  silent_server() : loopback_socket(true) {}
};

// A port on which nothing listens.
inline std::string closed_port_url() {
  return loopback_socket(false).base_url();
}

} // namespace meme::testing_support
