-- The client's helpers as a game script uses them: bones found by name, a move that notifies its
-- listener, a hierarchy path, a curve read backwards and a digest.
local helpers = {}

function helpers.run()
    local rig = GameObject.New("demo rig")
    for _, name in ipairs({ "head", "tail" }) do rig:CreateChild(nil).name = name end
    local bones, count = rig.transform:GetChildTransformByBones("head;tail")
    local moves = 0
    bones[1]:SetOnPositionChanged(function() moves = moves + 1 end)
    bones[1]:SetLocalPosition(0, 1, 0, true)
    bones[1]:ClearPositionChangedCallback()
    local x, y, z = bones[1]:GetPosition()
    local curve = AnimationCurve.New({ Keyframe.New(0, 0), Keyframe.New(1, 10) })
    Demo.log(string.format("helpers: %d bones, head at (%.1f, %.1f, %.1f) after %d move, path %s, "
        .. "curve reaches 5 at %.2f, md5 of fish %s", count, x, y, z, moves, bones[2]:GetHierarchy(false, "/"),
        curve:InverseEvaluate(5), Utility.CalcMD5("fish")))
    rig:Destroy()
end

return helpers
