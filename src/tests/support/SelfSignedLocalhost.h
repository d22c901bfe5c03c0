#pragma once

// A self-signed certificate for localhost, 127.0.0.1 and 127.0.0.2, made for the tests only: a local
// service that presents it does not verify, which is what the local-development setting is about.
namespace murmela::testing::tls {

inline constexpr char kCertificate[] = R"(-----BEGIN CERTIFICATE-----
MIIBoTCCAUegAwIBAgIUXNSZWYSSQIYDoVXEvJTqL0Aak7YwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJbG9jYWxob3N0MCAXDTI2MTIxNTA2NTU1NFoYDzIxMjYxMTIx
MDY1NTU0WjAUMRIwEAYDVQQDDAlsb2NhbGhvc3QwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAAQnTwASX+tdab/Cp6OSIFL52uDfnBzb7leBO2XioEaXg7IsTOuXALZS
jo9P2M28OkO1vrIvvbOSbtr1h6b1Lceso3UwczAdBgNVHQ4EFgQU8hZaVSgriwFq
CsQSNg/1g35pzBIwHwYDVR0jBBgwFoAU8hZaVSgriwFqCsQSNg/1g35pzBIwDwYD
VR0TAQH/BAUwAwEB/zAgBgNVHREEGTAXgglsb2NhbGhvc3SHBH8AAAGHBH8AAAIw
CgYIKoZIzj0EAwIDSAAwRQIhAJg3c3KSdxOXFdRB3WbkDiQgF3g0zMwE7vUod4Gh
w8qnAiBuIL63obTn15tDYvH08PlEStVJ1Uts9tVEsWD07em/wg==
-----END CERTIFICATE-----)";
inline constexpr char kPrivateKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgNxuVKPcwiRWnkmRP
KyowF17UE+wBlZin67SxbmZlrkOhRANCAAQnTwASX+tdab/Cp6OSIFL52uDfnBzb
7leBO2XioEaXg7IsTOuXALZSjo9P2M28OkO1vrIvvbOSbtr1h6b1Lces
-----END PRIVATE KEY-----)";

} // namespace murmela::testing::tls
