#pragma once
// A throw-away certificate authority and a server certificate it signed, made in memory at start, so
// that clients verify the stand-in server exactly as they verify a real one (given the CA file).
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <memory>
#include <string>

namespace maker_server {

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;

struct Credentials {
  X509Ptr ca;       // the authority clients trust
  X509Ptr cert;     // the server's, for 127.0.0.1 and localhost
  KeyPtr key;       // the server certificate's key
};

// A fresh CA and server certificate (EC P-256, valid from an hour ago for 30 days). Throws on failure.
Credentials make_credentials();
// The certificate and key from PEM files, and the CA file's first certificate. Throws on failure.
Credentials load_credentials(const std::filesystem::path& cert, const std::filesystem::path& key,
                             const std::filesystem::path& ca);

std::string to_pem(X509* cert);

}  // namespace maker_server
