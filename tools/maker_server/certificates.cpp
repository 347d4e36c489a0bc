/*
 * Fills a Credentials either with a new certificate authority and a server certificate it signs,
 * or from three PEM files, and turns a certificate back into PEM text. When making them the
 * authority comes first, since the server certificate takes its issuer name and key identifier
 * from it. Each certificate is signed last, after its names and extensions are in place. OpenSSL
 * failures that pass through check become exceptions.
 */
#include "tools/maker_server/certificates.hpp"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>

namespace maker_server {

namespace {

// `what` completes the sentence "certificate: cannot ...", so callers pass a verb phrase.
void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("certificate: cannot ") + what);
}

KeyPtr new_key() {
  KeyPtr key(EVP_EC_gen("P-256"));
  check(key != nullptr, "make a key");
  return key;
}

// The first -1 lets OpenSSL measure the string, the second appends the entry after those already
// there, and 0 starts a new name component.
void set_name(X509_NAME* name, const char* common_name) {
  check(X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Stand-in"), -1,
                                   -1, 0) == 1 &&
            X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                       reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0) == 1,
        "name a certificate");
}

// `issuer` and `cert` are the same object for the self-signed authority. The context lets OpenSSL
// work values out: "hash" needs the subject's public key, and "keyid:always" needs the issuer's
// subject key identifier, so both must be set beforehand.
void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  check(ext != nullptr, "make an extension");
  // X509_add_ext stores a copy, so the extension made here is freed on both outcomes, before check
  // can throw.
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  check(ok, "add an extension");
}

// A version-3 certificate with a random serial, for `key`, valid from an hour ago for 30 days.
X509Ptr new_certificate(EVP_PKEY* key, const char* common_name) {
  X509Ptr cert(X509_new());
  check(cert != nullptr, "make a certificate");
  // The field counts from zero: 2 means version 3, the version that allows extensions.
  check(X509_set_version(cert.get(), 2) == 1, "set the version");
  unsigned char serial[16];
  check(RAND_bytes(serial, sizeof serial) == 1, "draw a serial");
  serial[0] &= 0x7f;  // positive
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  check(bn && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get())), "set the serial");
  BN_free(bn);
  // Both times are seconds from now. Starting 3600 seconds back lets a client whose clock runs a
  // little behind accept the certificate at once.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 30L * 24 * 3600);
  check(X509_set_pubkey(cert.get(), key) == 1, "set the key");
  set_name(X509_get_subject_name(cert.get()), common_name);
  return cert;
}

}  // namespace

Credentials make_credentials() {
  Credentials c;
  KeyPtr ca_key = new_key();
  c.ca = new_certificate(ca_key.get(), "Stand-in throw-away CA");
  // Issuer and subject are equal because the authority signs itself.
  check(X509_set_issuer_name(c.ca.get(), X509_get_subject_name(c.ca.get())) == 1, "set the issuer");
  add_extension(c.ca.get(), c.ca.get(), NID_basic_constraints, "critical,CA:TRUE");
  add_extension(c.ca.get(), c.ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  // The server certificate's authority key identifier is copied from this one, so it has to exist
  // before that certificate is built.
  add_extension(c.ca.get(), c.ca.get(), NID_subject_key_identifier, "hash");
  check(X509_sign(c.ca.get(), ca_key.get(), EVP_sha256()) > 0, "sign the CA");

  // The server has its own key pair, while the signature below is made with the authority's key.
  // That key is freed on return, so nothing more can be signed by this authority.
  c.key = new_key();
  c.cert = new_certificate(c.key.get(), "127.0.0.1");
  check(X509_set_issuer_name(c.cert.get(), X509_get_subject_name(c.ca.get())) == 1, "set the issuer");
  add_extension(c.cert.get(), c.ca.get(), NID_basic_constraints, "critical,CA:FALSE");
  add_extension(c.cert.get(), c.ca.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment");
  add_extension(c.cert.get(), c.ca.get(), NID_ext_key_usage, "serverAuth");
  // Clients compare the address they dialled with these entries, so both the IP and the host name
  // are listed.
  add_extension(c.cert.get(), c.ca.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  add_extension(c.cert.get(), c.ca.get(), NID_authority_key_identifier, "keyid:always");
  check(X509_sign(c.cert.get(), ca_key.get(), EVP_sha256()) > 0, "sign the server certificate");
  return c;
}

namespace {
// `Read` is one of OpenSSL's PEM readers, and T takes ownership of what it returns. The file is
// closed before the second check, so a parse failure does not leave it open.
template <class T, class Read>
T read_pem(const std::filesystem::path& file, Read read) {
  std::FILE* f = std::fopen(file.c_str(), "r");
  check(f != nullptr, ("read " + file.string()).c_str());
  T value(read(f, nullptr, nullptr, nullptr));
  std::fclose(f);
  check(value != nullptr, ("read " + file.string()).c_str());
  return value;
}
}  // namespace

Credentials load_credentials(const std::filesystem::path& cert, const std::filesystem::path& key,
                             const std::filesystem::path& ca) {
  Credentials c;
  c.cert = read_pem<X509Ptr>(cert, PEM_read_X509);
  c.key = read_pem<KeyPtr>(key, PEM_read_PrivateKey);
  c.ca = read_pem<X509Ptr>(ca, PEM_read_X509);
  return c;
}

std::string to_pem(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  check(bio && PEM_write_bio_X509(bio, cert) == 1, "write a certificate");
  char* data = nullptr;
  // `data` points into the BIO's own buffer, so the text is copied into the string before the BIO
  // is freed.
  const long size = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  return pem;
}

}  // namespace maker_server
