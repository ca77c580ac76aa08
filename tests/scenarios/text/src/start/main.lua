-- The text scenario: the game's texts in system-font labels, as the phone
-- draws them. An outlined title ("决一高下", the push action's words), a chat
-- line on a panel mixing Chinese, emoji and an Arabic name, and the rules, a
-- Chinese paragraph in a UI text wrapped to its area. Checks: the labels'
-- sizes and the rules' line count. Screenshot: "texts".

package.path = "src/?.lua;" .. package.path
local scenario = require("scenario")

local director = kt.Director:getInstance()
director:getOpenGLView():setDesignResolutionSize(480, 320, 2)

local function size(node)
    local s = node:getContentSize()
    return scenario.round(s.width) .. "x" .. scenario.round(s.height)
end

local scene = kt.Scene:create()
scene:addChild(kt.LayerColor:create({ r = 24, g = 30, b = 48, a = 255 }))

local title = kt.Label:createWithSystemFont("决一高下", "Helvetica", 40)
title:enableOutline({ r = 200, g = 60, b = 20, a = 255 }, 3)
title:setTextColor({ r = 255, g = 220, b = 120, a = 255 })
title:setPosition(240, 270)
scene:addChild(title)

local panel = kt.Sprite:create("res/images/panel.png")
panel:setPosition(240, 195)
scene:addChild(panel)
local chat = kt.Label:createWithSystemFont("小明：决一高下！🎉👍 مرحبا", "Helvetica", 22)
chat:setPosition(240, 195)
scene:addChild(chat)

local rulesText = "每局三回合，先胜两回合者为胜。胜者获得金币奖励；平局则再战一回合，直到决出高下。"
local rules = ktui.Text:create(rulesText, "Helvetica", 18)
rules:ignoreContentAdaptWithSize(false)
rules:setContentSize({ width = 300, height = 80 })
rules:setPosition({ x = 240, y = 80 })
scene:addChild(rules)
-- The rules' lines: the height of the text at that width over one line's.
local function measured(text, width)
    return kt.Label:createWithSystemFont(text, "Helvetica", 18, { width = width, height = 0 }):getContentSize()
end
local rulesLines = measured(rulesText, 300).height / measured("每", 0).height

director:runWithScene(scene)

scenario.at(2, function()
    scenario.check("title", "%s \"%s\"", size(title), title:getString())
    scenario.check("chat", "%s \"%s\"", size(chat), chat:getString())
    local rulesSize = rules:getVirtualRendererSize()
    scenario.check("rules", "%sx%s, %s lines", scenario.round(rulesSize.width), scenario.round(rulesSize.height),
        scenario.round(rulesLines, 2))
    scenario.screenshot("texts")
    scenario.finish()
end)
