import QtQuick
import QtTest
import Murmela

// Ada writes in #composer under the channel view while bruno's client listens; the cases follow one
// user's path and build on each other.
Item {
    width: 1000
    height: 700

    ChannelView {
        id: view
        anchors.fill: parent
        serverId: fixture.serverId
        channelId: fixture.channelId
        composer: Component {
            ChannelComposer {
                serverId: view.serverId
                channelId: view.channelId
                channelView: view
            }
        }
    }

    TestCase {
        name: "ChannelComposer"
        when: windowShown

        property var composer: null
        readonly property var model: composer ? composer.model : null

        function findNamed(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            const kids = item.children || []
            for (let i = 0; i < kids.length; ++i) {
                const found = findNamed(kids[i], name)
                if (found)
                    return found
            }
            if (item.contentItem && item.contentItem !== item) {
                const found = findNamed(item.contentItem, name)
                if (found)
                    return found
            }
            return null
        }
        function type(text) {
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i])
        }
        function lastOf(messages) { return messages.length ? messages[messages.length - 1] : null }
        function area() { return composer.field.area }

        function init() {
            if (!composer)
                composer = findNamed(view, "channelComposer")
            verify(composer !== null)
            area().forceActiveFocus()
            tryVerify(() => area().activeFocus)
        }

        function test_1_mentionAndFileArriveThroughTheHub() {
            tryVerify(() => view.stream.ready, 15000)
            type("hi @br")
            tryVerify(() => model.editor.suggestions.length > 0)
            const first = model.editor.suggestions[0]
            compare(first.section, "users")
            compare(first.sectionTitle, "Users")
            compare(first.secondaryLabel, "@bruno")
            verify(findNamed(composer, "mentionSuggestions").visible)
            keyClick(Qt.Key_Enter)
            compare(area().text, "hi @" + first.label + " ")
            tryCompare(area(), "cursorPosition", area().length)
            verify(!findNamed(composer, "mentionSuggestions").visible)
            type("look")
            // Typing reached bruno through the hub.
            tryVerify(() => fixture.brunoTyping().length === 1, 5000)

            const file = fixture.makeFile("notes.bin", 4096)
            model.addFileUrls([file])
            compare(model.attachments.count, 1)
            const chip = findNamed(composer, "attachment.notes.bin")
            verify(chip !== null)
            compare(findNamed(chip, "attachmentStatus").text, "4.0 KB - Ready")

            mouseClick(findNamed(composer, "sendButton"))
            // Nothing of the message shows before the hub delivers it; then the draft is empty.
            tryVerify(() => fixture.adaMessages().length === 1, 15000)
            const sent = lastOf(fixture.adaMessages())
            compare(sent.content, "hi <@" + fixture.brunoId + "> look")
            compare(sent.attachments.length, 1)
            compare(sent.attachments[0].fileName, "notes.bin")
            verify(fixture.attachmentMatches(sent.id, sent.attachments[0].id, file))
            tryVerify(() => fixture.brunoMessages().length === 1, 10000)
            compare(lastOf(fixture.brunoMessages()).content, sent.content)
            tryCompare(area(), "text", "")
            compare(model.attachments.count, 0)
            verify(!model.busy)
        }

        function test_2_storageRefusingTheSizeKeepsTheDraft() {
            type("the big one")
            const file = fixture.makeFile("grows.bin", 2048)
            model.addFileUrls([file])
            // The file grows after it was chosen: the storage form refuses more than was announced.
            verify(fixture.growFile(file, 1024))
            keyClick(Qt.Key_Return)
            const sizeText = "Dosya boyutu izin verilen sınırı aşıyor."
            tryVerify(() => fixture.toasts().indexOf(sizeText) >= 0, 10000)
            tryVerify(() => !model.busy)
            compare(area().text, "the big one")
            compare(model.attachments.count, 1)
            const chip = findNamed(composer, "attachment.grows.bin")
            compare(findNamed(chip, "attachmentStatus").text, "2.0 KB - " + sizeText)
            compare(fixture.adaMessages().length, 1, "nothing was sent")
            mouseClick(findNamed(chip, "removeAttachment"))
            compare(model.attachments.count, 0)
            area().forceActiveFocus()
            area().selectAll()
            keyClick(Qt.Key_Delete)
            compare(area().text, "")
        }

        function test_3_replyAndDraftPerChannel() {
            const target = lastOf(fixture.adaMessages())
            view.stream.timeline.replyTo(target.id)
            tryVerify(() => model.replyActive)
            verify(findNamed(composer, "replyBar").visible)
            compare(model.replyAuthor, target.authorDisplayName)
            verify(model.replyPreview.startsWith("hi @"))
            verify(model.replyPreview.endsWith(" look"))

            // Another channel and back: the text stays, the reply and attachments do not.
            type("draft for later")
            model.addFileUrls([fixture.makeFile("later.bin", 10)])
            view.channelId = fixture.otherChannelId
            tryCompare(area(), "text", "")
            compare(model.attachments.count, 0)
            verify(!model.replyActive)
            view.channelId = fixture.channelId
            tryCompare(area(), "text", "draft for later")

            view.stream.timeline.replyTo(target.id)
            tryVerify(() => model.replyActive)
            area().forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryVerify(() => fixture.adaMessages().length === 2, 10000)
            const reply = lastOf(fixture.adaMessages())
            compare(reply.content, "draft for later")
            compare(reply.replyTo.content, target.content)
            tryVerify(() => !model.replyActive)
        }

        function test_4_editingChangesItForTheOtherClient() {
            const first = fixture.adaMessages()[0]
            view.stream.editRequested({ id: first.id, channelId: first.channelId, content: first.content })
            const editor = findNamed(composer, "messageEditor")
            tryVerify(() => editor.visible)
            const field = findNamed(editor, "draftField")
            tryVerify(() => field.activeFocus)
            verify(field.text.startsWith("hi @"))
            field.cursorPosition = field.length
            type(" again")
            keyClick(Qt.Key_Return)
            tryVerify(() => !editor.visible, 10000)
            const expected = "hi <@" + fixture.brunoId + "> look again"
            tryVerify(() => fixture.brunoMessages()[0].content === expected, 10000)
            compare(fixture.adaMessages()[0].content, expected)

            // Saving without a change sends nothing.
            view.stream.editRequested({ id: first.id, channelId: first.channelId, content: expected })
            tryVerify(() => editor.visible)
            keyClick(Qt.Key_Return)
            tryVerify(() => !editor.visible)
            compare(fixture.serviceMessage(first.id).content, expected)
        }

        function test_5_pollIsCreatedAndAppears() {
            mouseClick(findNamed(composer, "pollButton"))
            const dialog = composer.pollDialog
            verify(dialog !== null)
            tryVerify(() => dialog.opened)
            const form = dialog.form
            form.question = "  Lunch?  "
            form.setOption(0, "Pizza")
            form.setOption(1, "pizza")
            verify(!form.canCreate, "options equal but for case")
            form.addOption()
            form.setOption(1, "Soup")
            verify(form.canCreate, "a blank third option does not count")
            form.durationIndex = 1
            form.create()
            tryVerify(() => !dialog.visible, 10000)
            tryVerify(() => fixture.adaMessages().length === 3, 10000)
            const poll = lastOf(fixture.adaMessages()).poll
            compare(poll.question, "Lunch?")
            compare(poll.options.map(o => o.label), ["Pizza", "Soup"])
        }

        function test_6_slashCommandRunsTheBot() {
            type("/ro")
            tryVerify(() => model.editor.commandSuggestions.length > 0)
            compare(model.editor.commandSuggestions[0].name, "roll")
            keyClick(Qt.Key_Tab)
            compare(area().text, "/roll ")
            verify(findNamed(composer, "commandBar").visible)
            type("20")
            keyClick(Qt.Key_Return)
            tryVerify(() => lastOf(fixture.adaMessages()).content.indexOf("rolled") >= 0, 10000)
            tryCompare(area(), "text", "")
        }

        function test_7_voiceMessageIsSentAsAnAttachment() {
            if (!fixture.hasMicrophone())
                skip("no audio input: run under scripts/test, whose session has a null microphone")
            mouseClick(findNamed(composer, "voiceButton"))
            tryVerify(() => model.recorder.recording)
            verify(findNamed(composer, "voiceStop").visible)
            tryCompare(findNamed(composer, "voiceElapsed"), "text", "0:01", 5000)
            mouseClick(findNamed(composer, "voiceStop"))
            tryVerify(() => !model.recorder.recording)
            compare(model.attachments.count, 1)
            // Sent like any file (the upload path is the first case's); the stream's audio player is not
            // part of this test.
            const name = model.attachments.data(model.attachments.index(0, 0), 258)
            verify(/^voice-\d+\.webm$/.test(name), name)
            model.attachments.remove(model.attachments.data(model.attachments.index(0, 0), 257))
            compare(model.attachments.count, 0)
        }
    }
}
