/*
 * Creates or loads an X.509 certificate with its private key and computes certificate
 * fingerprints. Generate signs a fresh certificate with its own key, and Load reads both parts
 * from PEM. Either way the raw OpenSSL pointers pass to the private constructor, and the
 * Certificate object frees them in its destructor.
 */
#include "certificate.hpp"

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <stdexcept>

namespace rtc::impl {

namespace {

[[noreturn]] void Fail(const string &what) { throw std::runtime_error("Certificate: " + what); }

EVP_PKEY *GenerateKey(CertificateType type) {
	EVP_PKEY *key = type == CertificateType::Rsa ? EVP_RSA_gen(2048) : EVP_EC_gen("P-256");
	if (!key) Fail("key generation failed");
	return key;
}

} // namespace

shared_ptr<Certificate> Certificate::Generate(CertificateType type) {
	EVP_PKEY *key = GenerateKey(type);
	X509 *x509 = X509_new();
	if (!x509) {
		EVP_PKEY_free(key);
		Fail("out of memory");
	}
	unsigned char serial[8];
	RAND_bytes(serial, sizeof(serial));
	BIGNUM *bn = BN_bin2bn(serial, sizeof(serial), nullptr);
	BN_clear_bit(bn, 63); // a positive serial number
	BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(x509));
	BN_free(bn);

	// Versions count from zero, so 2 means X.509 v3.
	X509_set_version(x509, 2);
	// Starting an hour in the past lets a peer whose clock runs behind accept the certificate; it
	// ends 30 days from now.
	X509_gmtime_adj(X509_getm_notBefore(x509), -3600);
	X509_gmtime_adj(X509_getm_notAfter(x509), 3600L * 24 * 30);
	X509_set_pubkey(x509, key);
	X509_NAME *name = X509_get_subject_name(x509);
	X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
							   reinterpret_cast<const unsigned char *>("rtc"), -1, -1, 0);
	// Issuer equals subject because the certificate is self-signed. The fields must be set before
	// X509_sign, which covers them.
	X509_set_issuer_name(x509, name);
	if (X509_sign(x509, key, EVP_sha256()) == 0) {
		X509_free(x509);
		EVP_PKEY_free(key);
		Fail("signing failed");
	}
	return shared_ptr<Certificate>(new Certificate(x509, key));
}

namespace {

// A configured PEM value is either the PEM text itself or the path of a file that holds it.
struct PemSource {
	explicit PemSource(const string &value) {
		const bool text = value.find("-----BEGIN") != string::npos;
		// The memory BIO reads the string's own buffer without copying, so value must outlive this
		// object.
		bio = text ? BIO_new_mem_buf(value.data(), int(value.size()))
				   : BIO_new_file(value.c_str(), "r");
		name = text ? "the PEM text" : value;
		if (!bio) Fail("cannot open " + name);
	}
	~PemSource() { BIO_free(bio); }
	PemSource(const PemSource &) = delete;
	PemSource &operator=(const PemSource &) = delete;

	BIO *bio;
	string name;
};

} // namespace

shared_ptr<Certificate> Certificate::Load(const string &certPem, const string &keyPem,
										  const optional<string> &keyPass) {
	PemSource certSource(certPem);
	X509 *x509 = PEM_read_bio_X509(certSource.bio, nullptr, nullptr, nullptr);
	if (!x509) Fail("cannot read a certificate from " + certSource.name);
	try {
		PemSource keySource(keyPem);
		// Without a callback, OpenSSL takes the last argument as a null-terminated pass phrase.
		EVP_PKEY *key =
			PEM_read_bio_PrivateKey(keySource.bio, nullptr, nullptr,
									keyPass ? const_cast<char *>(keyPass->c_str()) : nullptr);
		if (!key) Fail("cannot read a private key from " + keySource.name);
		return shared_ptr<Certificate>(new Certificate(x509, key));
	} catch (...) {
		// No Certificate owns x509 yet, so a key that cannot be opened or read would leak it
		// without this.
		X509_free(x509);
		throw;
	}
}

Certificate::Certificate(X509 *x509, EVP_PKEY *key)
	: mX509(x509), mKey(key), mFingerprint(Fingerprint(x509, "sha-256")) {}

Certificate::~Certificate() {
	X509_free(mX509);
	EVP_PKEY_free(mKey);
}

string Certificate::Fingerprint(X509 *x509, const string &algorithm) {
	const EVP_MD *md = algorithm == "sha-1"     ? EVP_sha1()
					   : algorithm == "sha-224" ? EVP_sha224()
					   : algorithm == "sha-256" ? EVP_sha256()
					   : algorithm == "sha-384" ? EVP_sha384()
					   : algorithm == "sha-512" ? EVP_sha512()
												: nullptr;
	// An unknown name gives an empty string, not an exception. The match is exact, so "SHA-256" in
	// capitals is unknown.
	if (!md) return "";
	unsigned char digest[EVP_MAX_MD_SIZE];
	unsigned int size = 0;
	if (!X509_digest(x509, md, digest, &size)) return "";
	static const char *hex = "0123456789ABCDEF";
	string out;
	for (unsigned int i = 0; i < size; ++i) {
		// A colon goes before every byte but the first: 0x0A 0xFF becomes "0A:FF", and SHA-256
		// gives 95 characters.
		if (i) out += ':';
		out += hex[digest[i] >> 4];
		out += hex[digest[i] & 0x0F];
	}
	return out;
}

} // namespace rtc::impl
