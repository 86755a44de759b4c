// Checks the libraries of the payroll server's client on Windows: libcurl with Schannel,
// libxml2's reader on a Latin-1 document, and libcrypto's SHA-256 and AES-128-ECB on the
// published test vectors. Given a URL and a file of trusted roots, it also fetches the URL
// over TLS with the peer and host verified, and prints the answer.
//
//   libs_check [URL CA-FILE]
#include <curl/curl.h>
#include <libxml/xmlreader.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int failures = 0;

// Reports one result and counts a failure without stopping, so the later checks still run and main
// can turn the count into the exit code.
void check(bool ok, const char *what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok)
        ++failures;
}

// Writes two lower-case digits a byte, high half first: 0xba gives "ba". The expected digests
// below are written the same way.
std::string hex(const unsigned char *data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

void checkCurl()
{
    const curl_version_info_data *info = curl_version_info(CURLVERSION_NOW);
    std::printf("libcurl %s, TLS: %s\n", info->version, info->ssl_version ? info->ssl_version : "none");
    // ssl_version is null in a libcurl without TLS, so it is tested before strstr reads it.
    check(info->ssl_version && std::strstr(info->ssl_version, "Schannel"), "libcurl uses Schannel");
    bool https = false;
    // The protocol list ends with a null pointer, not with a count.
    for (const char *const *p = info->protocols; *p; ++p)
        https = https || std::strcmp(*p, "https") == 0;
    check(https, "libcurl speaks https");
}

// libcurl may call this several times for one body, with data that has no terminating zero, hence
// the append with a length. Returning anything but the full byte count would abort the transfer.
size_t collect(char *data, size_t size, size_t count, void *out)
{
    static_cast<std::string *>(out)->append(data, size * count);
    return size * count;
}

void fetch(const char *url, const char *caFile)
{
    CURL *curl = curl_easy_init();
    std::string body;
    // Starts empty so that the message printed below is defined even if libcurl writes none.
    char error[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_URL, url);
    curl_easy_setopt(curl, CURLOPT_CAINFO, caFile);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 requires the certificate to match the host name in the URL; the peer option above covers
    // the chain up to the roots in caFile.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    std::printf("GET %s: curl %d (%s), HTTP %ld, body: %s\n", url, static_cast<int>(rc),
                rc == CURLE_OK ? "no error" : error, status, body.c_str());
    // Redirects are not followed by default, so a 301 counts as a failure just as a missing answer
    // does.
    check(rc == CURLE_OK && status == 200, "HTTPS request with a verified peer");
    curl_easy_cleanup(curl);
}

void checkXml()
{
    // "café" in ISO-8859-1: the reader hands out UTF-8.
    const char doc[] = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"1\">caf\xe9</r>";
    // The size leaves out the literal's terminating zero, which is not part of the document.
    xmlTextReaderPtr reader = xmlReaderForMemory(doc, sizeof doc - 1, nullptr, nullptr, XML_PARSE_NONET);
    std::string text;
    int rc;
    // The reader returns 1 for a node, 0 at the end and -1 on an error, so rc == 0 afterwards
    // proves that the whole document was parsed. The value belongs to the reader and is copied
    // before the next read.
    while ((rc = xmlTextReaderRead(reader)) == 1) {
        if (xmlTextReaderNodeType(reader) == XML_READER_TYPE_TEXT)
            text = reinterpret_cast<const char *>(xmlTextReaderConstValue(reader));
    }
    xmlFreeTextReader(reader);
    check(rc == 0 && text == "caf\xc3\xa9", "libxml2 reads a Latin-1 document as UTF-8");
}

void checkCrypto()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest("abc", 3, digest, &length, EVP_sha256(), nullptr);
    check(hex(digest, length) == "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
          "SHA-256 of \"abc\"");

    // FIPS-197, appendix C.1.
    const unsigned char key[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                   0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};
    const unsigned char plain[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                     0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
    unsigned char cipher[32];
    int outLength = 0;
    int finalLength = 0;
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key, nullptr);
    // The input is exactly one block. With padding left on, a second block would follow and the
    // hex text would have 64 digits instead of 32.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, cipher, &outLength, plain, sizeof plain);
    // Writes behind what the update produced; here that was 16 bytes, and nothing is added.
    EVP_EncryptFinal_ex(ctx, cipher + outLength, &finalLength);
    EVP_CIPHER_CTX_free(ctx);
    check(hex(cipher, outLength + finalLength) == "69c4e0d86a7b0430d8cdb78070b4c55a", "AES-128-ECB");
}

} // namespace

int main(int argc, char *argv[])
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    checkCurl();
    // Without both arguments no request is made, and the offline checks run alone.
    if (argc == 3)
        fetch(argv[1], argv[2]);
    checkXml();
    checkCrypto();
    curl_global_cleanup();
    std::printf("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
