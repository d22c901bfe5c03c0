import QtQuick
// A struck-through microphone: the person is muted.
Canvas {
    id: mark
    property color color: Theme.danger
    implicitWidth: 14
    implicitHeight: 14
    onColorChanged: requestPaint()
    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        const w = width, h = height
        ctx.strokeStyle = mark.color
        ctx.lineWidth = 1.5
        ctx.beginPath()
        ctx.moveTo(w * 0.36, h * 0.2)
        ctx.arc(w * 0.5, h * 0.2, w * 0.14, Math.PI, 0)
        ctx.lineTo(w * 0.64, h * 0.5)
        ctx.arc(w * 0.5, h * 0.5, w * 0.14, 0, Math.PI)
        ctx.closePath()
        ctx.stroke()
        ctx.beginPath()
        ctx.arc(w * 0.5, h * 0.5, w * 0.3, 0, Math.PI)
        ctx.moveTo(w * 0.5, h * 0.8)
        ctx.lineTo(w * 0.5, h * 0.94)
        ctx.stroke()
        ctx.beginPath()
        ctx.moveTo(w * 0.12, h * 0.1)
        ctx.lineTo(w * 0.88, h * 0.9)
        ctx.stroke()
    }
}
