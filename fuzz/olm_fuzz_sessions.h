/*
 * Supplies the fixed key, identity key and pickled Olm and Megolm state from which the decryption
 * target rebuilds its sessions for each input. The values form one set: the key has to open the
 * pickles, and the seed messages decrypt only against the sessions they were encrypted for, so
 * replace them together. The target catches std::exception, so a mismatch that throws would go
 * unnoticed while decryption is no longer reached.
 */
#pragma once

// Made by zv_fuzz_seeds --new-sessions.

#include <QByteArray>
#include <QString>

namespace zv::fuzz {

inline QByteArray sessionPickleKey() {
    return QByteArrayLiteral("zavivari fuzzing sessions, 32 b");
}
// A pre-key message carries its sender's identity key, and Olm refuses to build the inbound
// session when that differs from the key given here.
inline QString senderIdentityKey() {
    return QStringLiteral("HJJa4twbqi3HnEFcRDKQ+aX+uo6BZuRiVwE7rpqCZWg");
}
inline QString megolmOutboundPickle() {
    return QStringLiteral(
        "WiRquuY9WEhEbcKMdRRQTO+101zpmGyKb+L6iMYhFHL9qx2rXG2JqhcWW7UqZ/"
        "nbbqW+QaXZ553ZYeQfTdR8x6KdORHbdzJ4AUoUVVLgsHfs+fENnVPmAczkLsDJ9hz0gnDQ4DbH91/"
        "yT8J7YN2qYXCjV6jIM7YcPbCO1A9i5H6fwpIJqOK943PCKyOlGZ5aWHgPPbOhUAbW69aP/"
        "ci1zPGHSK4qwd7WetEj9bXkB0+"
        "XSFfRUSZhM0fN4U4ICiYrc8AoseXtcEgDCC7ehlwVbz4mAqLfT9alktHN2wmAzafdfvBeOsa4C8k3eeMg0aETUvK1l"
        "cZOP3g");
}
// A Megolm inbound session only ratchets forward, so a seed message must not have an index before
// the first one this state knows.
inline QString megolmInboundPickle() {
    return QStringLiteral(
        "bLdg1/YJGqT9CNP/bWdXUL6hxLcad5kCgZT4TuFrRo5TUa57jAkyeSoGkoz/6oMo/2/0LZ4E/"
        "u2ZgOsaMZst5b37ZdL3xfYjSUri2dzub88+48MU/Uz10+iF4/"
        "0RBdnr8ufryWY5NhpX7vIddCJZdxFOtKPW+3L6hCgEX02cSRHUxRT3cM8q3IC39dOYXRKe5vqIivYhww1u+"
        "BG7anwEWcslwM4pKN+pAEt3U7A+5VwtC227SwVNp/3SEdeyjUsCcfNKhYjFPKHu/K78g89tHHpVZ2ukpTfnCVndrU/"
        "eL+5zgEqBT97XvVi+rin+Jpxn9rRvtK0b6Xzy3J9wNAysQI+"
        "RQnytudUpLOT9qwSbjVi2beVlFqJe2VRTUFgpXAHALTN+n51DbsBrxGBzXetLKfL3D0GyjK0s");
}
// The account must still hold the private half of the one-time key a pre-key message names. The
// target unpickles it again for each Olm ciphertext, so none sees changes left by another.
inline QString receiverAccountPickle() {
    return QStringLiteral(
        "q4xxelIHlcDswIqEs6IRQsp5Bxl03HgZHASOmi/"
        "AhgQoGlpeT6zFbKuWVMgTUiGAO5BLyzOA+RFnxjfXur2sk9ZW5ZFIa03MWQ2lHo+"
        "s4UxK7unMeb73cqX755LkNDNmaSKMkpuYoaxUJwQXAFHfdMT5cgifn3I2PUmYmnADqbqFrqRzLSsPstDoy9QZZtKGM"
        "32kyEBrjLZT5KMd9T6ot8dEpeB8ZxU0PDX6qBIRpshr0ya/"
        "qodotJCMvSLma3Lwcwqbg+Lr7WMHTFGusEM8ilV5wafnvGsCiaSdOelEOEbpDsMZBvoOvRfHJjfzgY474/"
        "bTclTXDsZNLOc7cMRQtAjC71X0rgOn");
}
// Decrypts what the other end of the session sent, so seeds for it must be encrypted on the
// receiver's side.
inline QString senderSessionPickle() {
    return QStringLiteral(
        "IsPIbsChgNs7nyYZKUeD+NyLxsIuK9gmgadPKI5wP8i/g1iODsktD/Rsgbjp1W7Om0sCkz/"
        "1ZGaGNHBKxiRDE2mw27JZj/hUdgbiiIzm98dPrU0BXuDKilwHowsJAPkE0WBUKY1GSrw1nR/bjCYFD5cnR/"
        "Vx08+jOwxyqxDB20xuDNQg6TAbd01kUgOAwePpBY+JXKwlttwOA0DlS4yNKxg99E+"
        "0CjawT0RhpIcZMI4kMWhwZfnfWJCA/BiznZI/"
        "qDnepu3lYC1TtFo9dEvdj7crD3aQlDHMt2FwAtRKvdQix38XMH9uQp4P9S3yxYOGO3+bzIispjFlcGfmVLXhSG+"
        "4ZuEBqSQo");
}
inline QString receiverSessionPickle() {
    return QStringLiteral("iRN1xhKkraPJ7YNMT/"
                          "JEvT9Rxu6KMkiHlLAF7hGr6Dcm5amHtwKcFdHQBnQHAslxMkynxocQbGJkdMFgsJ2cBa8BtU"
                          "ndJcRg2xMQU5WppLmuEo9k5gycLL3+5Ldhg4pxLZWToC22Owkd+"
                          "euxtGBcHO1FRFhnOdHCiItSIVtx8IJM0tTctYQKOgEcH5CFJkG100U5Bw5XfF7bIPMGY+"
                          "8N0LqS1AqPraJ570YvW3zaoVPQkqb9x9OS0Ltebb6xlz44NURFJB3IafOQIMPA6qJGqDzC84"
                          "gp122nMujamqtvoCt56drrESXv7w");
}

} // namespace zv::fuzz
