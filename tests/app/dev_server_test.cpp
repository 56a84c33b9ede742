// The development back end and game server, spoken to as the host would.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include "devserver/dev_server.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// Starts the server inside the test process and talks to it over loopback by HTTP, raw TCP and
// WebSocket, on the ports the server object reports. Get sends well-formed requests and parses the
// JSON answer, while Exchange sends bytes as they are, and both open a new connection for each
// call. Each test calls Start before it uses a port.
nlohmann::json Get(const gh::dev::DevServer& server, const std::string& target,
                   http::verb verb = http::verb::get, const std::string& body = {}) {
  asio::io_context io;
  beast::tcp_stream stream(io);
  stream.expires_after(std::chrono::seconds(5));
  stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server.httpPort()));
  http::request<http::string_body> request{verb, target, 11};
  request.set(http::field::host, "127.0.0.1");
  request.body() = body;
  // Sets Content-Length from the body, so it has to come after the body is assigned.
  request.prepare_payload();
  http::write(stream, request);
  beast::flat_buffer buffer;
  http::response<http::string_body> response;
  http::read(stream, buffer, response);
  // The parser throws on text that is not JSON or not valid UTF-8, so a raw bad byte echoed back
  // would fail the test here.
  return nlohmann::json::parse(response.body());
}

TEST(DevServer, AnswersTheStartUpPathsAndEchoesTheRest) {
  gh::dev::DevServer server({.language = "uy"});
  server.Start();
  EXPECT_EQ(Get(server, "/Beforelogin/languageInit")["data"]["language"], "uy");
  EXPECT_EQ(Get(server, "/index/check")["code"], 0);
  EXPECT_TRUE(Get(server, "/Beforelogin/gameConfig")["data"].contains("vip_config"));
  // The escapes must be decoded after the split into pairs: a%26b stays one value, a&b, and does
  // not start a parameter named b.
  auto echo = Get(server, "/user/info?id=7&name=a%26b", http::verb::post, "x=1&y=%3D");
  EXPECT_EQ(echo["data"]["query"]["name"], "a&b");
  EXPECT_EQ(echo["data"]["form"]["y"], "=");
  EXPECT_EQ(echo["data"]["method"], "POST");
}

// Raw bytes in, the whole answer out (the server closes after a refusal).
std::string Exchange(const gh::dev::DevServer& server, const std::string& raw) {
  asio::io_context io;
  beast::tcp_stream stream(io);
  stream.expires_after(std::chrono::seconds(5));
  stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server.httpPort()));
  // Written straight to the stream, since the request type used in Get would not produce a
  // malformed message.
  asio::write(stream, asio::buffer(raw));
  beast::flat_buffer buffer;
  http::response<http::string_body> response;
  http::read(stream, buffer, response);
  return std::to_string(response.result_int()) + " " + response.body();
}

TEST(DevServer, AnswersEveryRequestWhateverItsBytes) {
  gh::dev::DevServer server;
  server.Start();
  // Bytes that are not UTF-8, in the query and in a form body: answered, replaced.
  auto echo = Get(server, "/user/info?v=%FF&w=%C3%28", http::verb::post, "b=\xff\xfe&c=%E2");
  // The single byte FF becomes one U+FFFD, which is EF BF BD in UTF-8; below, FF FE gives two of
  // them, one per byte.
  EXPECT_EQ(echo["data"]["query"]["v"], "\xef\xbf\xbd");
  EXPECT_EQ(echo["data"]["form"]["b"], "\xef\xbf\xbd\xef\xbf\xbd");
  // What cannot be read as HTTP is refused with 400, and the server goes on.
  EXPECT_EQ(Exchange(server, "GARBAGE\r\n\r\n").substr(0, 4), "400 ");
  EXPECT_EQ(
      Exchange(server, "GET / HTTP/1.1\r\nHost: x\r\nContent-Length: zz\r\n\r\n").substr(0, 4),
      "400 ");
  EXPECT_EQ(Get(server, "/Beforelogin/languageInit")["code"], 0);
}

// Big-endian length, big-endian head, then the body. The length counts the head but not itself:
// Frame(7, "hello") is 00 07 00 07 and five letters, Frame(-1, "") is 00 02 FF FF. A body over
// 65533 bytes would not fit the length field.
std::string Frame(short head, const std::string& body) {
  std::string f;
  size_t length = body.size() + 2;
  f += static_cast<char>(length >> 8);
  f += static_cast<char>(length & 0xff);
  f += static_cast<char>(static_cast<unsigned short>(head) >> 8);
  f += static_cast<char>(head & 0xff);
  return f + body;
}

TEST(DevServer, GameServersEchoWholeFramesAcrossSplitChunks) {
  gh::dev::DevServer server;
  server.Start();
  asio::io_context io;
  std::string frames = Frame(7, "hello") + Frame(-1, "");
  {
    tcp::socket socket(io);
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server.tcpPort()));
    // The cut after three bytes falls between the two bytes of the first head, and the second
    // write carries the rest together with the whole second frame.
    asio::write(socket, asio::buffer(frames.substr(0, 3)));
    asio::write(socket, asio::buffer(frames.substr(3)));
    std::string reply(frames.size(), '\0');
    asio::read(socket, asio::buffer(reply));
    EXPECT_EQ(reply, frames);
  }
  {
    beast::websocket::stream<tcp::socket> ws(io);
    ws.next_layer().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server.wsPort()));
    ws.handshake("127.0.0.1", "/");
    // Text messages must be valid UTF-8, which the FF FF head is not.
    ws.binary(true);
    ws.write(asio::buffer(frames));
    beast::flat_buffer buffer;
    // Reads one message, so both frames have to come back together in it.
    ws.read(buffer);
    EXPECT_EQ(beast::buffers_to_string(buffer.data()), frames);
    ws.close(beast::websocket::close_code::normal);
  }
}

}  // namespace
