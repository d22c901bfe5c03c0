import QtQuick
// The small mark before a channel or server row: a hash for text, a speaker for voice.
Canvas {
    id: glyph
    property string channelType: "text"
    property color color: Theme.muted
    implicitWidth: 16
    implicitHeight: 16
    onChannelTypeChanged: requestPaint()
    onColorChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        ctx.strokeStyle = glyph.color
        ctx.fillStyle = glyph.color
        ctx.lineWidth = 1.6
        const w = width, h = height
        if (glyph.channelType === "voice") {
            ctx.beginPath()
            ctx.moveTo(w * 0.12, h * 0.38)
            ctx.lineTo(w * 0.32, h * 0.38)
            ctx.lineTo(w * 0.56, h * 0.16)
            ctx.lineTo(w * 0.56, h * 0.84)
            ctx.lineTo(w * 0.32, h * 0.62)
            ctx.lineTo(w * 0.12, h * 0.62)
            ctx.closePath()
            ctx.fill()
            ctx.beginPath()
            ctx.arc(w * 0.56, h * 0.5, w * 0.3, -Math.PI / 4, Math.PI / 4)
            ctx.stroke()
        } else {
            ctx.beginPath()
            ctx.moveTo(w * 0.38, h * 0.12); ctx.lineTo(w * 0.30, h * 0.88)
            ctx.moveTo(w * 0.70, h * 0.12); ctx.lineTo(w * 0.62, h * 0.88)
            ctx.moveTo(w * 0.14, h * 0.36); ctx.lineTo(w * 0.88, h * 0.36)
            ctx.moveTo(w * 0.10, h * 0.64); ctx.lineTo(w * 0.84, h * 0.64)
            ctx.stroke()
        }
    }
}
