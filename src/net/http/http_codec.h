#pragma once
// The HTTP forms of the shared body encoder and decoder: an encoder also
// builds the POST body for a request's header map (so it can set the body's
// content type) and the data part of a GET query string.
#include <stdexcept>
#include <string>

#include "net/http/string_map.h"
#include "platform/web/codec.h"

namespace Game {

template <class T>
class IHttpEncoder : public IEncoder<T> {
 public:
  using IEncoder<T>::Encode;
  // The POST body; may add or replace entries of `headers`.
  virtual Bytes Encode(const T& data, StringMap& headers) const = 0;
  // The data part of a GET query string.
  virtual std::string EncodeUrl(const T& data) const = 0;
};

template <class T>
class IHttpDecoder : public IDecoder<T> {};

// An answer that a decoder cannot turn into its type.
class HttpDecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace Game
