import QtQuick
import QtTest
import Murmela.Timeline
import Murmela.Composer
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
        readonly property var model: composer ? composer.viewModel : null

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
            tryVerify(() => fixture.listenerTyping().length === 1, 5000)

            const file = fixture.makeFile("notes.bin", 4096)
            model.addFileUrls([file])
            compare(model.attachments.count, 1)
            const chip = findNamed(composer, "attachment.notes.bin")
            verify(chip !== null)
            compare(findNamed(chip, "attachmentStatus").text, "4.0 KB - Ready")

            mouseClick(findNamed(composer, "sendButton"))
            // Nothing of the message shows before the hub delivers it; then the draft is empty.
            tryVerify(() => fixture.ownMessages().length === 1, 15000)
            const sent = lastOf(fixture.ownMessages())
            compare(sent.content, "hi <@" + fixture.listenerId + "> look")
            compare(sent.attachments.length, 1)
            compare(sent.attachments[0].fileName, "notes.bin")
            verify(fixture.attachmentMatches(sent.id, sent.attachments[0].id, file))
            tryVerify(() => fixture.listenerMessages().length === 1, 10000)
            compare(lastOf(fixture.listenerMessages()).content, sent.content)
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
            compare(fixture.ownMessages().length, 1, "nothing was sent")
            mouseClick(findNamed(chip, "removeAttachment"))
            compare(model.attachments.count, 0)
            area().forceActiveFocus()
            area().selectAll()
            keyClick(Qt.Key_Delete)
            compare(area().text, "")
        }

        function test_3_replyAndDraftPerChannel() {
            const target = lastOf(fixture.ownMessages())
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
            tryVerify(() => fixture.ownMessages().length === 2, 10000)
            const reply = lastOf(fixture.ownMessages())
            compare(reply.content, "draft for later")
            compare(reply.replyTo.content, target.content)
            tryVerify(() => !model.replyActive)
        }

        function test_4_editingChangesItForTheOtherClient() {
            const first = fixture.ownMessages()[0]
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
            const expected = "hi <@" + fixture.listenerId + "> look again"
            tryVerify(() => fixture.listenerMessages()[0].content === expected, 10000)
            compare(fixture.ownMessages()[0].content, expected)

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
            tryVerify(() => fixture.ownMessages().length === 3, 10000)
            const poll = lastOf(fixture.ownMessages()).poll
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
            tryVerify(() => lastOf(fixture.ownMessages()).content.indexOf("rolled") >= 0, 10000)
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

        // The stream's player of the newest message's voice attachment.
        function playerOf(message) {
            const found = []
            const walk = item => {
                if (!item)
                    return
                const host = item.parent ? item.parent.parent : null
                if (item.objectName === "audioAttachment" && host && host.attachment
                        && host.attachment.id === message.attachments[0].id)
                    found.push(item)
                const kids = item.children || []
                for (let i = 0; i < kids.length; ++i)
                    walk(kids[i])
            }
            walk(view.stream)
            return found.length ? found[0] : null
        }
        function sendVoice(ms, broken) {
            const before = fixture.ownMessages().length
            verify(fixture.attachVoice(model, ms, broken))
            mouseClick(findNamed(composer, "sendButton"))
            tryVerify(() => fixture.ownMessages().length === before + 1, 15000)
            const message = lastOf(fixture.ownMessages())
            compare(message.attachments[0].contentType, "audio/webm;codecs=opus")
            let player = null
            tryVerify(() => (player = playerOf(message)) !== null, 5000)
            return player
        }

        function test_9a_voiceMessagePlaysInTheStream() {
            if (!fixture.hasAudioOutput())
                skip("no audio output: run under scripts/test, whose session has a null sink")
            const player = sendVoice(3000, false)
            const time = findNamed(player, "audioTime")
            compare(time.text, "0:00 / -:--")
            mouseClick(findNamed(player, "audioPlay"))
            tryVerify(() => player.playing, 10000)
            tryVerify(() => player.player.duration > 2500 && player.player.duration < 3500, 10000)
            // The shown time follows the position while it plays.
            tryVerify(() => player.playing && /^0:0[12] \/ 0:0[23]$/.test(time.text), 10000, time.text)
            // It plays to the end and can start again.
            tryVerify(() => !player.playing, 10000)
            verify(!player.failed)
            verify(findNamed(player, "audioPlay").enabled)
        }

        function test_9b_aBrokenVoiceMessageShowsTheError() {
            if (!fixture.hasAudioOutput())
                skip("no audio output: run under scripts/test, whose session has a null sink")
            const player = sendVoice(0, true)
            mouseClick(findNamed(player, "audioPlay"))
            tryVerify(() => player.failed, 10000)
            compare(findNamed(player, "audioTime").text, "This voice message could not be played.")
            verify(!findNamed(player, "audioPlay").enabled)
        }

        // The one focus ring a control draws, else null.
        function ring(control) {
            const rings = []
            const walk = item => {
                for (let i = 0; i < item.children.length; ++i) {
                    const child = item.children[i]
                    if (child.controlRadius !== undefined)
                        rings.push(child)
                    walk(child)
                }
            }
            walk(control)
            return rings.length === 1 ? rings[0] : null
        }

        function test_9c_theToolsWorkFromTheKeyboard() {
            const sentBefore = fixture.ownMessages().length
            type("sent from the keyboard")
            const tools = ["pollButton", "voiceButton", "gifButton", "emojiButton", "sendButton"]
            findNamed(composer, tools[0]).forceActiveFocus(Qt.TabFocusReason)
            for (let i = 0; i < tools.length; ++i) {
                if (i > 0)
                    keyClick(Qt.Key_Tab)
                const tool = findNamed(composer, tools[i])
                verify(tool.activeFocus, "Tab reaches " + tools[i])
                verify(ring(tool) && ring(tool).visible, tools[i] + " shows its focus ring")
                verify(tool.Accessible.name !== "", tools[i] + " is named for screen readers")
            }
            keyClick(Qt.Key_Space)
            tryVerify(() => fixture.ownMessages().length === sentBefore + 1, 15000)
            compare(lastOf(fixture.ownMessages()).content, "sent from the keyboard")

            const poll = findNamed(composer, "pollButton")
            poll.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            const dialog = composer.pollDialog
            tryVerify(() => dialog.opened)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !dialog.visible)
        }

        function fileNames() {
            const out = []
            for (let row = 0; row < model.attachments.count; ++row)
                out.push(model.attachments.data(model.attachments.index(row, 0), 258))
            return out
        }

        function test_8_pastedFilesAndPicturesBecomeAttachments() {
            const a = fixture.makeFile("a.txt", 10)
            const b = fixture.makeFile("b.txt", 20)
            type("typed ")
            // Files copied in a file manager also carry their paths as text: the files are taken, not it.
            fixture.setClipboard([a, b], false, "a.txt b.txt")
            keySequence(StandardKey.Paste)
            compare(fileNames(), ["a.txt", "b.txt"])
            compare(area().text, "typed ")
            fixture.setClipboard([], true, "")
            keySequence(StandardKey.Paste)
            compare(fileNames(), ["a.txt", "b.txt", "image.png"])
            compare(area().text, "typed ")

            // The picker hands over several files, and the same ones again.
            composer.filesChosen([a, b])
            compare(fileNames(), ["a.txt", "b.txt", "image.png", "a.txt", "b.txt"])

            // No place left: the paste goes on as text.
            fixture.setClipboard([a], false, "pasted words")
            area().forceActiveFocus()
            keySequence(StandardKey.Paste)
            compare(model.attachments.count, 5)
            compare(area().text, "typed pasted words")

            while (model.attachments.count > 0)
                model.attachments.remove(model.attachments.data(model.attachments.index(0, 0), 257))
            area().selectAll()
            keyClick(Qt.Key_Delete)
            compare(area().text, "")
        }
    }
}
