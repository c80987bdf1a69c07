#pragma once

#include "common.hpp"
#include "configuration.hpp"

#include <openssl/ssl.h>

namespace rtc::impl {

// The DTLS identity of one peer connection: a fresh self-signed certificate (ECDSA P-256 by default)
// or one loaded from PEM files, and its SHA-256 fingerprint for the SDP.
class Certificate {
public:
	static shared_ptr<Certificate> Generate(CertificateType type);
	static shared_ptr<Certificate> Load(const string &certPem, const string &keyPem,
										const optional<string> &keyPass);
	~Certificate();

	X509 *x509() const { return mX509; }
	EVP_PKEY *key() const { return mKey; }
	string fingerprint() const { return mFingerprint; } // "AB:CD:..." SHA-256

	// Fingerprint of any certificate with the named digest ("sha-256", ...); empty when unknown.
	static string Fingerprint(X509 *x509, const string &algorithm);

private:
	Certificate(X509 *x509, EVP_PKEY *key);

	X509 *mX509;
	EVP_PKEY *mKey;
	string mFingerprint;
};

} // namespace rtc::impl
