import QtQuick
import QtTest
import Murmela.I18n
import Murmela.Core
Item {
    id: root

    Text {
        id: saveLabel
        text: I18n.t("common.save")
    }
    Text {
        id: countLabel
        text: I18n.t("common.membersCount", { count: I18n.formatNumber(1234) })
    }
    Text {
        id: dateLabel
        text: I18n.formatDate("2024-03-05T12:00:00Z")
    }

    TestCase {
        name: "Language"

        function cleanup() {
            SettingsStore.setLocalePreference("tr")
        }

        function test_textsFollowThePreferenceWithoutReload() {
            compare(I18n.language, "tr")
            compare(saveLabel.text, "Kaydet")
            compare(countLabel.text, "1.234 üye")
            compare(dateLabel.text, "05 Mart 2024")

            SettingsStore.setLocalePreference("en")
            compare(I18n.language, "en")
            compare(saveLabel.text, "Save")
            compare(countLabel.text, "1,234 members")
            compare(dateLabel.text, "March 05, 2024")
        }

        function test_missingParametersUseTheDefaults() {
            compare(I18n.t("common.peopleCount"), "0 kişi")
            compare(I18n.t("no.such.key"), "no.such.key")
        }
    }
}
