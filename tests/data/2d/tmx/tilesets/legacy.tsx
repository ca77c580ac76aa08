<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" name="legacy" tilewidth="16" tileheight="16" tilecount="8" columns="4">
 <image source="tiles.png" width="64" height="32"/>
 <tile id="4"><properties><property name="kind" value="quadrants"/></properties></tile>
 <tile id="5"><properties><property name="kind" value="white"/><property name="solid" value="true"/></properties></tile>
</tileset>
